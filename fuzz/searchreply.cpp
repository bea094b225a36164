// The esearch reply reader: a history-server search result or nothing.
#include "FuzzSupport.h"

#include "pubmed/SearchReply.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto result = eutils::readSearchReply(inputBytes(data, size));
    if (!result)
        return 0;
    // A result is only ever given with all three parts, and never for no match.
    FUZZ_CHECK(!result->Count.isEmpty() && result->Count != u"0");
    FUZZ_CHECK(!result->QueryKey.isEmpty() && !result->WebEnv.isEmpty());
    return 0;
}
