#include "RowStore.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Small results (a lookup list) take little; large ones settle on blocks big
// enough that a million rows need a few hundred allocations and none is copied.
constexpr qsizetype FirstBlock = qsizetype(16) << 10;
constexpr qsizetype LargestBlock = qsizetype(4) << 20;

RowStore::Limits &currentLimits()
{
    static RowStore::Limits limits;
    return limits;
}

} // namespace

RowStore::Limits RowStore::limits() { return currentLimits(); }

void RowStore::setLimits(const Limits &limits) { currentLimits() = limits; }

RowStore::~RowStore() { release(); }

void RowStore::release()
{
    reset(0);
    for (const Block &b : m_spare)
        std::free(b.data);
    m_spare.clear();
    m_spare.shrink_to_fit();
}

void RowStore::reset(int columns, std::vector<bool> tagged)
{
    // The blocks of the rows just dropped are kept, no more: what an earlier, larger
    // fill left unused goes back. Filled in order of growing size, they are kept in
    // reverse, so the next fill takes them from the back in the order it asks.
    if (!m_blocks.empty()) {
        for (const Block &b : m_spare)
            std::free(b.data);
        m_spare.assign(m_blocks.rbegin(), m_blocks.rend());
        m_blocks.clear();
    }
    m_nextBlock = FirstBlock;
    m_block = m_blockEnd = nullptr;
    m_columns = columns;
    m_tagged = std::move(tagged);
    m_tagged.resize(size_t(columns), false);
    m_anyTagged = std::find(m_tagged.begin(), m_tagged.end(), true) != m_tagged.end();
    m_limits = limits();
    m_count = 0;
    m_rowStart = m_data = m_pos = m_rowEnd = nullptr;
    m_ends.assign(size_t(columns), 0);
    m_col = 0;
    m_failed = false;
    m_error.clear();
}

void RowStore::fail(const QString &error)
{
    m_failed = true;
    m_error = error;
    m_pos = m_data; // what the row wrote so far is dropped
}

void RowStore::beginRow()
{
    m_col = 0;
    m_failed = false;
    m_rowStart = m_data = m_pos;
    m_rowEnd = m_rowStart + std::min<qint64>(m_blockEnd - m_rowStart, m_limits.rowBytes);
    // The header starts narrow; endRow() widens it when the row's text needs it.
    const qsizetype header = qsizetype(m_columns) * 2;
    if ((!m_block || header > m_rowEnd - m_pos) && !makeRoom(header))
        return;
    m_pos += header;
    m_data = m_pos;
}

bool RowStore::makeRoom(qsizetype extra)
{
    if (m_failed)
        return false;
    if (rowBytes() + extra > m_limits.rowBytes) {
        fail(u"查询结果中有一行的数据超过 %1 字节，无法载入"_s.arg(m_limits.rowBytes));
        return false;
    }
    return newBlock(rowBytes(), extra);
}

bool RowStore::newBlock(qsizetype rowBytes, qsizetype extra)
{
    // A row bigger than a block gets a block of its own, grown by half again
    // each time it runs out, so even a huge text is copied only a few times.
    const qsizetype need = rowBytes + extra;
    qsizetype size = std::max(m_nextBlock, need + need / 2);
    char *block = nullptr;
    if (m_block && m_rowStart == m_block) {
        // The row being built is alone in its block: grow that block instead of
        // leaving it behind.
        block = static_cast<char *>(std::realloc(m_block, size_t(size)));
        if (block)
            m_blocks.back() = {block, size};
    } else {
        // A kept block too small for what is asked now is given back.
        while (!m_spare.empty() && m_spare.back().size < size) {
            std::free(m_spare.back().data);
            m_spare.pop_back();
        }
        if (!m_spare.empty()) {
            block = m_spare.back().data;
            size = m_spare.back().size;
            m_spare.pop_back();
        } else {
            block = static_cast<char *>(std::malloc(size_t(size)));
        }
        if (block) {
            if (rowBytes > 0)
                memcpy(block, m_rowStart, size_t(rowBytes));
            m_blocks.push_back({block, size});
        }
    }
    if (!block) {
        fail(u"内存不足，无法载入全部查询结果；请加上条件缩小范围"_s);
        return false;
    }
    const qsizetype dataOffset = m_data - m_rowStart;
    m_block = block;
    m_blockEnd = block + size;
    m_rowStart = block;
    m_data = block + dataOffset;
    m_pos = block + rowBytes;
    m_rowEnd = block + std::min<qint64>(size, m_limits.rowBytes);
    m_nextBlock = std::min(m_nextBlock * 2, LargestBlock);
    return true;
}

bool RowStore::endRow(Ref *ref)
{
    Q_ASSERT(m_failed || m_col == m_columns);
    if (!m_failed && m_count >= m_limits.rows)
        fail(u"查询结果超过 %1 行，无法全部载入；请加上条件缩小范围"_s.arg(m_limits.rows));
    if (m_failed) {
        m_pos = m_rowStart;
        return false;
    }
    const qsizetype dataBytes = m_pos - m_data;
    const bool wide = dataBytes > NarrowMax;
    if (wide) {
        const qsizetype extra = qsizetype(m_columns) * 2;
        if (extra > m_rowEnd - m_pos && !makeRoom(extra)) {
            m_pos = m_rowStart;
            return false;
        }
        memmove(m_data + extra, m_data, size_t(dataBytes));
        m_data += extra;
        m_pos += extra;
        for (int c = 0; c < m_columns; ++c)
            qToUnaligned(m_ends[size_t(c)], m_rowStart + 4 * c);
    } else {
        for (int c = 0; c < m_columns; ++c) {
            const quint32 e = m_ends[size_t(c)];
            qToUnaligned(quint16((e & NarrowMax) | ((e & NullMark) ? 0x8000u : 0u)), m_rowStart + 2 * c);
        }
    }
    ref->block = quint32(m_blocks.size() - 1);
    ref->pos = quint32(m_rowStart - m_block);
    ref->wide = wide ? 1 : 0;
    ++m_count;
    return true;
}

RowStore::Cell RowStore::at(Ref ref, int column) const
{
    const char *row = m_blocks[ref.block].data + ref.pos;
    quint32 begin = 0;
    quint32 end;
    bool null;
    const char *data;
    if (ref.wide) {
        const quint32 e = qFromUnaligned<quint32>(row + 4 * column);
        null = (e & NullMark) != 0;
        end = e & ~NullMark;
        if (column > 0)
            begin = qFromUnaligned<quint32>(row + 4 * (column - 1)) & ~NullMark;
        data = row + 4 * m_columns;
    } else {
        const quint16 e = qFromUnaligned<quint16>(row + 2 * column);
        null = (e & 0x8000u) != 0;
        end = e & NarrowMax;
        if (column > 0)
            begin = qFromUnaligned<quint16>(row + 2 * (column - 1)) & NarrowMax;
        data = row + 2 * m_columns;
    }
    Cell cell;
    if (null)
        return cell;
    cell.null = false;
    cell.data = data + begin;
    cell.size = qsizetype(end - begin);
    if (m_anyTagged && m_tagged[size_t(column)] && cell.size > 0) {
        cell.tag = *cell.data;
        ++cell.data;
        --cell.size;
    }
    return cell;
}
