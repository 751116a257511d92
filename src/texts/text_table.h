#pragma once
// The text table: every user-visible text, by index. Filled with the built-in English texts and
// then replaced entry by entry from a language file.
#include <QString>
#include <QStringList>

namespace swx {

class Text_Table {
public:
    static constexpr int Text_Count = 3800;

    // Clears the table and fills it with the built-in English texts.
    void Load_Default_Texts();
    // Applies the language file at `path` entry by entry. Returns false, changing nothing, when
    // the file cannot be read or is larger than 64 MiB.
    bool Load_Language_File(const QString& path);
    // Applies the lines of a language file already decoded to text.
    void Apply_Language_Text(const QString& text);

    int Count() const { return int(Texts.size()); }
    // The text at `index`; an empty text outside the table.
    QString Text(int index) const;
    QString operator[](int index) const { return Text(index); }
    // Replaces one entry (tests and language files).
    void Set_Text(int index, const QString& text);

    // Decodes a language file: byte-order marks for UTF-8 and UTF-16 LE/BE, otherwise
    // Windows-1252.
    static QString Decode_Language_File(const QByteArray& bytes);

private:
    QStringList Texts;
};

} // namespace swx
