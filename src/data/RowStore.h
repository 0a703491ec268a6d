#pragma once
#include <QString>
#include <QtGlobal>
#include <cstring>
#include <vector>

// The compact store behind a DataSet: every cell of every row is UTF-8 text,
// kept with its row in large blocks and converted to a value only when read.
//
// A stored row is a small header of cell end offsets (16 bits each while the
// row holds less than 32 KB of text, else 32 bits; the top bit marks a NULL
// cell) followed by the cells' bytes. Rows go into blocks that are allocated as
// the result grows and never moved afterwards, so loading a million rows never
// copies what is already stored and the memory held stays close to the text
// itself. A column whose values carry their own type (a view's expression)
// keeps one tag byte before each value.
//
// Fetches append rows with beginRow(), one cell() or nullCell() per column and
// endRow(); endRow() refuses a row the store cannot address (or memory that
// cannot be had) and error() says why in words for the operator.
class RowStore
{
public:
    // Where a stored row lives. Edits store the row anew; the old bytes stay
    // until the store is cleared.
    struct Ref
    {
        quint32 block = 0;
        quint32 pos : 31 = 0;
        quint32 wide : 1 = 0;
    };

    struct Cell
    {
        const char *data = nullptr;
        qsizetype size = 0;
        char tag = 0;      // the value's own type in a tagged column ('i', 'f', 't'), else 0
        bool null = true;
    };

    // What the store can address. Tests lower them to try the refusal without
    // gigabytes of data; a store takes the values current when it is reset.
    struct Limits
    {
        qint64 rowBytes = 0x7fffffff; // header and cells of one row: 31-bit offsets
        qint64 rows = (1 << 30) - 1;  // stored rows (loaded, inserted and re-stored edits)
    };
    static Limits limits();
    static void setLimits(const Limits &limits);

    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Drops every row; rows to come have this many cells, and tagged[c] (when
    // given) says that column c keeps a tag byte per value. The memory of the rows
    // is kept for the rows to come: a list opened again (a search, a refresh) fills
    // the same blocks instead of taking fresh pages from the system, which costs a
    // page fault per 4 KB, as much as reading the rows. release() gives it back.
    void reset(int columns, std::vector<bool> tagged = {});
    void clear() { reset(0); }
    // Drops every row and frees all memory.
    void release();
    int columns() const { return m_columns; }
    qint64 storedRows() const { return m_count; }

    void beginRow();
    // Copies the bytes; the tag is kept only in tagged columns.
    inline void cell(const char *data, qsizetype size, char tag = 0);
    inline void nullCell();
    // False (and nothing of the row kept) when the row is past the limits or no
    // memory could be had; error() then says so.
    bool endRow(Ref *ref);
    QString error() const { return m_error; }

    Cell at(Ref ref, int column) const;

private:
    static constexpr quint32 NullMark = 0x80000000u;
    static constexpr qsizetype NarrowMax = 0x7fff;

    bool makeRoom(qsizetype extra); // for the row being built; false on refusal
    bool newBlock(qsizetype rowBytes, qsizetype extra);
    void fail(const QString &error);
    qsizetype rowBytes() const { return m_pos - m_rowStart; }

    struct Block
    {
        char *data;
        qsizetype size;
    };
    std::vector<Block> m_blocks;
    std::vector<Block> m_spare;  // the last fill's blocks, smallest last, for the next fill
    qsizetype m_nextBlock = 0;   // size of the next block to allocate
    char *m_block = nullptr;     // the block rows are appended to
    char *m_blockEnd = nullptr;
    int m_columns = 0;
    std::vector<bool> m_tagged;
    bool m_anyTagged = false;
    Limits m_limits;
    qint64 m_count = 0;

    // the row being built
    char *m_rowStart = nullptr;  // its header
    char *m_data = nullptr;      // its first cell byte
    char *m_pos = nullptr;       // where the next byte goes
    char *m_rowEnd = nullptr;    // end of the room this row may use without a check
    std::vector<quint32> m_ends; // per cell: end offset from m_data, NullMark for NULL
    int m_col = 0;
    bool m_failed = false;
    QString m_error;
};

inline void RowStore::cell(const char *data, qsizetype size, char tag)
{
    const bool tagged = m_anyTagged && m_tagged[size_t(m_col)];
    const qsizetype need = size + (tagged ? 1 : 0);
    if (need > m_rowEnd - m_pos && !makeRoom(need)) {
        ++m_col;
        return;
    }
    if (tagged)
        *m_pos++ = tag ? tag : 't';
    if (size > 0)
        memcpy(m_pos, data, size_t(size));
    m_pos += size;
    m_ends[size_t(m_col++)] = quint32(m_pos - m_data);
}

inline void RowStore::nullCell()
{
    m_ends[size_t(m_col++)] = quint32(m_pos - m_data) | NullMark;
}
