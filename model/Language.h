#pragma once

#include <QString>
#include <QVector>

// What is known of the language or dialect a word list records: who spoke
// it, where and when, where it stands among the world's languages, and the
// title and licence of the data set made of it. Every field is text as the
// user typed it, empty when unknown. Kept apart from the settings: it says
// nothing about how the list is cut, and the CLDF export and import are its
// readers.
struct Language {
    QString name;            // the language's name ("北京话")
    QString id;              // an identifier of ASCII letters, digits, "_" and "-" ("Beijing")
    QString glottocode;      // four letters or digits and four digits ("beij1234")
    QString iso639_3;        // three lower-case letters ("cmn")
    QString latitude;        // decimal degrees, -90 to 90
    QString longitude;       // decimal degrees, -180 to 180
    QString dialect_group;   // 方言区
    QString speaker;         // 发音人
    QString investigator;    // 调查人
    QString recording_date;  // 录音日期, as written
    QString recording_place; // 录音地点
    QString source;          // a BibTeX entry ("@book{key, …}") or free text
    QString title;           // the title of a data set made of the list
    QString license;         // its licence ("CC-BY-4.0")

    // One field: its key in the project file and on the command line, its
    // name shown to the user, and where it is kept.
    struct Field {
        const char *key;
        QString label;
        QString Language::*member;
    };
    static const QVector<Field> &fields();
    static const Field *field(const QString &key);

    bool isEmpty() const;
    bool operator==(const Language &o) const;
    bool operator!=(const Language &o) const { return !(*this == o); }

    // What is wrong with the fields, as one Chinese sentence naming the field
    // and the text; empty when nothing is.
    QString problem() const;

    // An identifier made of a name: its ASCII letters and digits (letters
    // with accents without them), anything else between them as one "_";
    // empty when the name has none (a Chinese name: the user types one).
    static QString propose_id(const QString &name);

    // The source as a BibTeX entry, and its key: the entry as typed when it
    // is one, otherwise a @misc entry under `fallbackKey` whose note is the
    // text. Empty when there is no source.
    QString bibtex(const QString &fallbackKey, QString *key) const;

    // A latitude (limit 90) or longitude (limit 180) as a number: false when
    // the text is no decimal number within the limit.
    static bool coordinate(const QString &text, double limit, double *value);
};
