// The quick DOI reading of a cached article file: any bytes. It reads the
// document by its tags and indexes into it, so the sanitizers watch every
// step; what it answers is either nothing or a DOI with text in it, and for a
// document it hands to the full reader, that reader's answer.
#include "FuzzSupport.h"

#include "pubmed/ArticleDoi.h"
#include "pubmed/PubMedXML.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml = inputBytes(data, size);
    const QString doi = ArticleDoi::doiOfDocument(xml);
    FUZZ_CHECK(doi.isNull() || !doi.trimmed().isEmpty());

    // Documents with comments or a DTD of their own are read whole.
    if (xml.contains("<!--") || xml.contains("<!ENTITY")) {
        PubMedXML reader;
        reader.setData(xml);
        FUZZ_CHECK(doi == reader.doi() && doi.isNull() == reader.doi().isNull());
    }
    return 0;
}
