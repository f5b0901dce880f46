// The field catalogue is the only table of the record's keys: every place that shows a key takes
// it from there, and no source file keeps a list of its own.
#include "book/Fields.h"
#include "editor/RecordEditor.h"
#include "interchange/CsvWriter.h"
#include "rules/CategoryFilter.h"
#include "rules/PreviewCard.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

namespace
{

// A statement that names five keys or more, or reads a key by its literal name, is a table.
TEST(FieldCatalogue, NoSourceFileOutsideItListsTheKeys)
{
    QStringList keys;
    for (const FieldEntry& f : RecordFields())
        keys << QString(f.key);
    const QRegularExpression literalKey(
        QStringLiteral("(IniKey\\(|(Read|Write|Delete)\\w*\\([^,;()]*,\\s*)"
                       "(QStringLiteral\\(|QLatin1String\\()?\"(%1)\"")
            .arg(keys.join('|')));
    const QRegularExpression field(QStringLiteral("Field::(\\w+)"));
    QStringList tables;
    QDirIterator it(QStringLiteral(ROLVIK_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/book/Fields.h")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& statement : text.split(QLatin1Char(';'))) {
            std::set<QString> named;
            for (auto m = field.globalMatch(statement); m.hasNext();)
                named.insert(m.next().captured(1));
            if (named.size() >= 5 && statement.count(QLatin1Char('{')) > 0 &&
                !statement.contains(QLatin1String("switch")) &&
                !statement.contains(QLatin1String("if (")))
                tables << path + QStringLiteral(": ") + statement.simplified().left(120);
            if (literalKey.match(statement).hasMatch())
                tables << path + QStringLiteral(": ") + statement.simplified().left(120);
        }
    }
    EXPECT_TRUE(tables.isEmpty()) << tables.join(QLatin1Char('\n')).toStdString();
}

// The places that derive from the catalogue, each shown with the captions it has for the keys.
TEST(FieldCatalogue, EveryPlaceShowsTheCataloguesCaptions)
{
    RecordEditor editor;
    const QString card = PreviewCard(editor.ForPreview());
    const QString header = CsvHeader(std::vector<bool>(size_t(kViewerColumnCount), true));
    for (const FieldEntry& f : RecordFields()) {
        SCOPED_TRACE(f.key.data());
        // The editor: the input by its name, captioned by the catalogue's text.
        QWidget* input = editor.findChild<QWidget*>(QLatin1String(f.editor.input));
        ASSERT_NE(input, nullptr);
        bool captioned = false;
        for (const QLabel* label : editor.findChildren<QLabel*>())
            captioned |= label->buddy() == input && label->text() == QLatin1String(f.editor.text);
        EXPECT_TRUE(captioned);
        if (f.editor.label) {
            EXPECT_NE(editor.findChild<QLabel*>(QLatin1String(f.editor.label)), nullptr);
        }
        // The preview card: a line of its own under the catalogue's label.
        if (f.preview.text) {
            EXPECT_TRUE(card.contains(QLatin1Char('\r') + QLatin1String(f.preview.text) +
                                      QString(f.preview.tabs, QLatin1Char('\t')) + ": ") ||
                        card.startsWith(QLatin1String(f.preview.text)));
        }
    }
    QStringList csv;
    for (const ColumnEntry& c : FieldCatalogue::kColumns)
        csv << QLatin1String(c.csv);
    EXPECT_EQ(header, csv.join(QLatin1Char(',')));
    ASSERT_EQ(Categories().size(), std::size(FieldCatalogue::kCategories));
    for (size_t i = 0; i < Categories().size(); ++i) {
        const CategoryEntry& entry = FieldCatalogue::kCategories[i];
        EXPECT_EQ(Categories()[i].item, QLatin1String(entry.caption));
        if (entry.rule != CategoryRule::All && entry.rule != CategoryRule::Sign) {
            EXPECT_EQ(Categories()[i].key, QString(Info(entry.field).key));
        }
    }
}

} // namespace
