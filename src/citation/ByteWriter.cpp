#include "citation/ByteWriter.h"

#include <algorithm>

namespace {

// Room made beyond what is asked for, so that a record of usual length needs
// one growth at most.
constexpr qsizetype slack = 16 * 1024;

} // namespace

ByteWriter::ByteWriter(QByteArray& out) : out(out)
{
    at = end = out.data() + out.size();
}

ByteWriter::~ByteWriter()
{
    out.resize(at - out.constData());
}

void ByteWriter::grow(qsizetype bytes)
{
    const qsizetype written = at - out.constData();
    out.resize(written + bytes + slack); // the bytes after `written` are not set yet
    at = out.data() + written;
    end = out.data() + out.size();
}
