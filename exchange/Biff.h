#pragma once

#include <QByteArray>

// What the reader and the writer of legacy Excel workbooks share about BIFF
// records: their types, their size limit and little-endian numbers.
namespace biff {

enum RecordType : quint16 {
    rtFormula = 0x0006,
    rtEof = 0x000A,
    rtFont = 0x0031,
    rtContinue = 0x003C,
    rtWindow1 = 0x003D,
    rtCodepage = 0x0042,
    rtBoundsheet = 0x0085,
    rtXf = 0x00E0,
    rtSst = 0x00FC,
    rtLabelSst = 0x00FD,
    rtExtsst = 0x00FF,
    rtDimensions = 0x0200,
    rtBlank = 0x0201,
    rtString = 0x0207,
    rtWindow2 = 0x023E,
    rtStyle = 0x0293,
    rtBof = 0x0809,
};

// The largest record body in BIFF8 (BIFF5: 2080); longer data goes on in
// CONTINUE records.
constexpr int maxRecordBody = 8224;
constexpr int maxRecordBodyBiff5 = 2080;

// The size of a sheet.
constexpr int maxRows = 65536;
constexpr int maxColumns = 256;

inline quint16 get16(const QByteArray &b, int at) {
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}
inline quint32 get32(const QByteArray &b, int at) {
    return get16(b, at) | (quint32(get16(b, at + 2)) << 16);
}

inline void put8(QByteArray &b, quint8 v) { b.append(char(v)); }
inline void put16(QByteArray &b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
inline void put32(QByteArray &b, quint32 v) {
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

} // namespace biff
