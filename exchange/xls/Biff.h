#pragma once

#include <QByteArray>

// What the reader and the writer of legacy Excel workbooks share about BIFF
// records: their types, their size limit and little-endian numbers, the one
// set of byte helpers for the format.
namespace biff {

enum RecordType : quint16 {
    rtFormula = 0x0006,
    rtEof = 0x000A,
    rtDatemode = 0x0022,
    rtFilepass = 0x002F,
    rtFont = 0x0031,
    rtContinue = 0x003C,
    rtWindow1 = 0x003D,
    rtCodepage = 0x0042,
    rtBoundsheet = 0x0085,
    rtMulRk = 0x00BD,
    rtMulBlank = 0x00BE,
    rtRString = 0x00D6,
    rtXf = 0x00E0,
    rtSst = 0x00FC,
    rtLabelSst = 0x00FD,
    rtExtsst = 0x00FF,
    rtDimensions = 0x0200,
    rtBlank = 0x0201,
    rtNumber = 0x0203,
    rtLabel = 0x0204,
    rtBoolErr = 0x0205,
    rtString = 0x0207,
    rtWindow2 = 0x023E,
    rtRk = 0x027E,
    rtStyle = 0x0293,
    rtFormat = 0x041E,
    rtBof = 0x0809,
};

// The largest record body in BIFF8 (BIFF5: 2080); longer data goes on in
// CONTINUE records.
constexpr int maxRecordBody = 8224;
constexpr int maxRecordBodyBiff5 = 2080;

// The size of a sheet.
constexpr int maxRows = 65536;
constexpr int maxColumns = 256;

// Little-endian numbers, as BIFF records and the compound document that
// holds them store them: read at p, written at p, or appended to b.
inline quint16 get16(const char *p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }
inline quint32 get32(const char *p) { return get16(p) | (quint32(get16(p + 2)) << 16); }
inline quint64 get64(const char *p) { return get32(p) | (quint64(get32(p + 4)) << 32); }
inline quint16 get16(const QByteArray &b, int at) { return get16(b.constData() + at); }
inline quint32 get32(const QByteArray &b, int at) { return get32(b.constData() + at); }

inline void set16(char *p, quint16 v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
inline void set32(char *p, quint32 v) {
    set16(p, quint16(v & 0xFFFF));
    set16(p + 2, quint16(v >> 16));
}

inline void put8(QByteArray &b, quint8 v) { b.append(char(v)); }
inline void put16(QByteArray &b, quint16 v) {
    char p[2];
    set16(p, v);
    b.append(p, 2);
}
inline void put32(QByteArray &b, quint32 v) {
    char p[4];
    set32(p, v);
    b.append(p, 4);
}

} // namespace biff
