/*
 * Reads integers of either byte order and variable-length quantities from a borrowed range of
 * bytes, moving forward only. Each read returns false when the bytes run out and writes `*out`
 * only on success. The range is not copied, so it must outlive the reader.
 */
#pragma once

#include <QtGlobal>

namespace mci::gst {

// A cursor over a byte range that refuses to step outside it.
class ByteReader
{
public:
    ByteReader(const uchar *begin, const uchar *end) : m_pos(begin), m_end(end) {}

    bool atEnd() const { return m_pos >= m_end; }
    qint64 remaining() const { return m_end - m_pos; }
    const uchar *here() const { return m_pos; }

    bool byte(quint32 *out)
    {
        if (atEnd())
            return false;
        *out = *m_pos++;
        return true;
    }
    bool peek(quint32 *out) const
    {
        if (atEnd())
            return false;
        *out = *m_pos;
        return true;
    }
    bool bigEndian(int size, quint32 *out)
    {
        // Checked for the whole size up front, so a failed read consumes nothing. `size` is at
        // most 4, what a quint32 holds.
        if (remaining() < size)
            return false;
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | *m_pos++;
        *out = value;
        return true;
    }
    bool littleEndian(int size, quint32 *out)
    {
        if (remaining() < size)
            return false;
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint32(*m_pos++) << (8 * i);
        *out = value;
        return true;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    bool varLength(quint32 *out)
    {
        // The bytes 81 48 give (1 << 7) | 0x48 = 200. Unlike the fixed-size reads, a failure here
        // leaves the bytes already read consumed.
        quint32 value = 0;
        for (int i = 0; i < 4; ++i) {
            quint32 b = 0;
            if (!byte(&b))
                return false;
            value = (value << 7) | (b & 0x7f);
            if (!(b & 0x80)) {
                *out = value;
                return true;
            }
        }
        return false;
    }
    bool skip(qint64 count)
    {
        if (count < 0 || remaining() < count)
            return false;
        m_pos += count;
        return true;
    }

private:
    const uchar *m_pos;
    const uchar *m_end;
};

}  // namespace mci::gst
