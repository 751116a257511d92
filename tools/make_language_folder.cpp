// Build step: writes the LANGUAGE folder beside the programs with the complete English language
// file, taken from the built-in text table, and the flag pictures.
#include "common/atomic_file.h"
#include "texts/text_table.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    swx::Text_Table table;
    table.Load_Default_Texts();
    QByteArray out("\xEF\xBB\xBF");
    out += "[English]\r\n";
    const QChar pilcrow(0x00B6);
    for (int i = 0; i < table.Count(); ++i) {
        const QString t = table.Text(i);
        if (t == QStringLiteral(" "))
            continue;
        // Texts with outer blanks (or none at all) are protected by the pilcrow.
        const bool protect = t.isEmpty() || t.front().unicode() <= 32 || t.back().unicode() <= 32;
        const QString value = protect ? pilcrow + t + pilcrow : t;
        out += QStringLiteral("STR%1 = %2\r\n").arg(i).arg(value).toUtf8();
    }
    if (!swx::Write_File_Atomic(dir + QStringLiteral("/English.lng"), out))
        return 1;

    // Flag pictures are bitmaps: a plain one for English and the default flag.
    QImage flag(48, 48, QImage::Format_RGB32);
    flag.fill(QColor(1, 33, 105));
    {
        QPainter p(&flag);
        p.setPen(QPen(Qt::white, 8));
        p.drawLine(0, 0, 48, 48);
        p.drawLine(48, 0, 0, 48);
        p.setPen(QPen(QColor(200, 16, 46), 4));
        p.drawLine(0, 0, 48, 48);
        p.drawLine(48, 0, 0, 48);
        p.fillRect(18, 0, 12, 48, Qt::white);
        p.fillRect(0, 18, 48, 12, Qt::white);
        p.fillRect(20, 0, 8, 48, QColor(200, 16, 46));
        p.fillRect(0, 20, 48, 8, QColor(200, 16, 46));
    }
    flag.save(dir + QStringLiteral("/English.bmp"), "BMP");
    QImage def(48, 48, QImage::Format_RGB32);
    def.fill(QColor(180, 180, 180));
    def.save(dir + QStringLiteral("/DefaultFlag.bmp"), "BMP");
    return 0;
}
