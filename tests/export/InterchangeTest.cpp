/*
 * Tests the vCard and iCalendar export and import from end to end. Generated records are saved to
 * a group and exported, and the result is either imported into a second group and compared field
 * by field or handed to outside readers: vobject, icalendar, khard, Radicale and khal. Cards in
 * the shapes of other programs go the other way, through ImportVCard, and are checked by the
 * stored records, the photos and the report. The last tests drive the same work from the main
 * window, with answers queued beforehand in place of the file dialogs. The vobject and icalendar
 * checks pair results with records by position, so they rely on the export keeping the order of
 * saving.
 */
#include "support/Window.h"

#include "book/Groups.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "dialogs/AddToGroups.h"
#include "dialogs/ImportReportDialog.h"
#include "interchange/BirthdayCalendar.h"
#include "interchange/Interchange.h"
#include "interchange/VCard.h"
#include "platform/TitleWidth.h"
#include "viewer/ViewerPage.h"
#include "widgets/BackgroundWork.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTimeZone>
#include <QToolButton>

#include <random>

namespace
{

// Records that use every key, with the values that are hard to carry: separators, escapes,
// letters of several bytes, long texts, numbers out of their ranges, unknown dates.
std::vector<Records::SaveRequest> Generated(int count)
{
    // The fixed seed gives the same records on each run, so a failure can be repeated. Adding or
    // moving a draw changes every value drawn after it.
    std::mt19937 random(20261216);
    auto pick = [&](const QStringList& from) {
        return from[std::uniform_int_distribution<int>(0, int(from.size()) - 1)(random)];
    };
    auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // A name may start with a byte order mark (kept, and the tab after it with it).
    const QStringList given = {"Ann",   "Bjørn", "Zoë",    "José María",  "Łukasz",
                               "Chidi", "美咲",  "O'Neil", "\uFEFF\tMark"};
    // Comma and semicolon separate values and parts in a card, so "Smith, Jr." and
    // "Müller;Schmidt" come back whole only if the writer escapes them and the reader undoes it.
    const QStringList family = {"Lee",        "Ødegård",        "van der Berg",
                                "Smith, Jr.", "Müller;Schmidt", "李"};
    // Each text is a case of its own: the empty one a field left out, the long one a folded line
    // with characters of two and four bytes near the fold, the one with blanks around it a value
    // that is trimmed when it is read from the group file.
    const QStringList texts = {
        "", "plain", "a, b; c \\ d", "Sailing \"far\" ^ away", "emoji 😀 here",
        "a long text that is longer than seventy-five octets, with æøå and 😀 to fold across lines",
        " blanks around ", "x:y=z",
        // Texts that look like data addresses are texts all the same.
        "data: analyst, night shift", "data:image/png,not really", "\uFEFFmarked"};
    std::vector<Records::SaveRequest> out;
    for (int i = 0; i < count; ++i) {
        ContactRecord r;
        const QString name = pick(given) + QLatin1Char(' ') + pick(family);
        // With 60 records this leaves the Name of records 3, 20, 37 and 54 empty. Their cards
        // still need a name, and the tests below expect the record name there.
        r.SetText(Field::Name, i % 17 == 3 ? QString() : name);
        r.SetText(Field::NName, pick(texts));
        r.SetText(Field::BP, pick(texts));
        // Of 60 records, the 12 whose number divides by 5 have no year, and 11, 22, 33 and 44 have
        // "19x0", which is no number. 55 divides by both and falls under the first rule.
        r.SetText(Field::Year, i % 5 == 0    ? QString()
                               : i % 11 == 0 ? QStringLiteral("19x0")
                                             : QString::number(number(1900, 2020)));
        // Months count from 0 for January to 11 for December, and 12 stands for no month. In the
        // same way day 0 below stands for no day. Month and day are drawn apart, so days that do
        // not exist, such as 31 February, occur as well and have to survive the round trip.
        r.SetNumber(Field::Month, i % 7 == 0 ? 12 : number(0, 11));
        r.SetNumber(Field::Date, i % 9 == 0 ? 0 : number(1, 31));
        // A 7 here and the negative heights below lie outside what the fields mean, and yet the
        // import has to give back the same numbers.
        r.SetNumber(Field::Gen, i % 13 == 0 ? 7 : number(0, 2));
        r.SetNumber(Field::BG, number(0, 4));
        r.SetNumber(Field::Height, i % 4 == 0 ? 0 : number(-5, 210));
        r.SetNumber(Field::Weight, number(0, 150));
        for (Field f : {Field::Occupation, Field::Company, Field::PN, Field::HPN, Field::Fax,
                        Field::BBPIN, Field::Address, Field::Mail, Field::Web, Field::Hobby,
                        Field::Ambition, Field::FFood, Field::FDrink})
            r.SetText(f, pick(texts));
        r.SetText(Field::FB, pick({"", "ann.lee", "https://www.facebook.com/ann.lee"}));
        r.SetText(Field::TWT, pick({"", "@annlee", "annlee"}));
        r.SetText(Field::Instagram, pick({"", "ann_lee", "http://instagram.com/x"}));
        r.SetText(Field::Tag, pick({"", "friend", "friend, work", " a ,b,,c ", "sailing"}));
        // The number keeps the record names apart. There are 9 given and 6 family names, so 54
        // pairs for 60 records, and some pair is bound to come twice.
        const QString recordName = name + QStringLiteral(" %1").arg(i);
        // Every third record gets a photo, 20 of 60. Sizes run from 8 to 12 by 6 to 9, and the red
        // value wraps at 256 (record 57 has 399 - 256 = 143), so photos of different records
        // differ and one saved under the wrong name is noticed.
        QByteArray photo;
        if (i % 3 == 0)
            photo = MakeJpeg(8 + i % 5, 6 + i % 4, {std::uint8_t(i * 7), 90, 200});
        out.push_back(
            {QStringLiteral("Friends"), RecordNameFrom(recordName), recordName, r, photo, {}});
    }
    // 29 February, in a year without it, in a leap year and with the year unknown.
    for (const char* year : {"1991", "1992", ""}) {
        ContactRecord r;
        // *year is the first character, which for "" is the closing zero, so the record without a
        // year is named "Leap unknown".
        r.SetText(Field::Name, QStringLiteral("Leap %1").arg(*year ? QLatin1String(year)
                                                                   : QLatin1String("unknown")));
        r.SetText(Field::Year, QLatin1String(year));
        // Month 1 is February, as months count from 0.
        r.SetNumber(Field::Month, 1);
        r.SetNumber(Field::Date, 29);
        out.push_back({QStringLiteral("Friends"),
                       r.Text(Field::Name).trimmed(),
                       r.Text(Field::Name),
                       r,
                       {},
                       {}});
    }
    // The three leap day records come on top of count, so Generated(60) gives the 63 that the
    // tests below expect.
    return out;
}

// A group "Friends" filled anew for each test. saved holds the requests as they were generated,
// while the file gives texts back trimmed; a test that compares texts with an outside reader
// therefore reads each record from the file again and takes only the record name and the photo
// from saved.
struct Book : ::testing::Test {
    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    std::vector<Records::SaveRequest> saved;
    void SetUp() override
    {
        Groups::CheckMyID(paths);
        saved = Generated(60);
        for (const auto& request : saved)
            Records::Save(paths, request);
    }
    // Gives back the full path, which the import and the scripts need, while dir.Write takes one
    // relative to the test's folder.
    QString WriteFile(const char* name, const QByteArray& bytes) const
    {
        dir.Write(QLatin1String(name), bytes);
        return dir.Path(QLatin1String(name));
    }
    QByteArray Group(const QString& group) const
    {
        return dir.Read(QStringLiteral("MyID/") + group + QStringLiteral(".dat"));
    }
    // Every record of `copy` holds every key of its namesake in `group`, and the same photo.
    void ExpectSameRecordsAndPhotos(const QString& group, const QString& copy) const
    {
        // Both files are read once as snapshots, and all the comparisons below work on those.
        const IniSnapshot before = IniFile(paths.GroupFile(group)).Snapshot();
        const IniSnapshot after = IniFile(paths.GroupFile(copy)).Snapshot();
        // The lists are compared in order, so a record that changed its place fails too. The
        // assertion leaves only this helper; the test that called it goes on.
        ASSERT_EQ(after.ReadSections(), before.ReadSections());
        for (const QString& section : before.ReadSections()) {
            const ContactRecord a = ReadRecord(before, section), b = ReadRecord(after, section);
            for (const FieldEntry& f : RecordFields()) {
                if (f.isNumber()) {
                    EXPECT_EQ(b.Number(f.field), a.Number(f.field))
                        << section.toStdString() << " " << f.key.data();
                } else {
                    EXPECT_EQ(b.Text(f.field), a.Text(f.field))
                        << section.toStdString() << " " << f.key.data();
                }
            }
            const auto photo = paths.ExistingPhotoFile(group, section);
            const auto copied = paths.ExistingPhotoFile(copy, section);
            // One photo without the other stops here, which also means that *copied below is read
            // only when there is a file.
            ASSERT_EQ(bool(photo), bool(copied)) << section.toStdString();
            if (photo) {
                // The photos are compared as bytes: a JPEG has to pass through export and import
                // without being encoded again.
                EXPECT_EQ(Photos::ReadFile(*copied), Photos::ReadFile(*photo));
            }
        }
    }
};

TEST_F(Book, ExportedAndImportedEveryKeyAndPhotoComesBack)
{
    const QByteArray vcf = Interchange::VCardOfGroups(paths, {QStringLiteral("Friends")});
    // Folded at 75 octets, CR LF, never inside a character.
    for (const QByteArray& line : vcf.split('\n')) {
        // The text ends in a line break, so the split leaves an empty last piece, which is no line
        // of the file.
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(line.endsWith('\r'));
        // The split took the LF away and left the CR, so one byte is subtracted: the limit of 75
        // octets does not count the line break.
        EXPECT_LE(line.size() - 1, 75) << line.toStdString();
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8(line);
        EXPECT_FALSE(utf8.hasError()) << line.toStdString();
    }
    // The copy goes into a group that does not exist yet, so no record name is taken and each
    // record keeps its own, as the comparison below requires.
    const Interchange::ImportReport report =
        Interchange::ImportVCard(paths, WriteFile("out.vcf", vcf), QStringLiteral("Copy"));
    EXPECT_EQ(report.cards, 63);
    EXPECT_TRUE(report.unplaced.isEmpty()) << report.Text().toStdString();

    ExpectSameRecordsAndPhotos(QStringLiteral("Friends"), QStringLiteral("Copy"));
}

// Every card has a UID, the same each time a record is exported, and one of its own: made from
// the group and record name, or the card's own when the record came from one.
TEST_F(Book, EveryCardHasAStableUidOfItsOwn)
{
    // Gives one entry for each card, in the order of the file, so that two lists can be compared
    // card by card. A card without a UID gives an empty entry instead of shifting those after it.
    auto uids = [](const QByteArray& vcf) {
        QStringList out;
        for (const VCard::Card& card : VCard::Parse(vcf)) {
            QStringList found;
            for (const VCard::Property& p : card.properties)
                if (p.name == QLatin1String("UID"))
                    found << p.Text();
            EXPECT_EQ(found.size(), 1) << "one UID a card";
            out << found.value(0);
        }
        return out;
    };
    const QByteArray vcf = Interchange::VCardOfGroups(paths, {QStringLiteral("Friends")});
    const QStringList first = uids(vcf);
    ASSERT_EQ(first.size(), 63);
    // A set drops repeated entries, so 63 members out of 63 cards means that no UID is used twice.
    EXPECT_EQ(QSet<QString>(first.cbegin(), first.cend()).size(), 63) << "no two alike";
    EXPECT_TRUE(first[0].startsWith(QLatin1String("urn:uuid:"))) << first[0].toStdString();
    // A second export of the unchanged group has to give the same UIDs in the same order; a UID
    // drawn at random on each export would fail here.
    EXPECT_EQ(uids(Interchange::VCardOfGroups(paths, {QStringLiteral("Friends")})), first);

    // Imported into another group, the records keep the cards' UIDs; a card from elsewhere
    // keeps its own.
    Interchange::ImportVCard(paths, WriteFile("out.vcf", vcf), QStringLiteral("Copy"));
    // Had the UIDs been made anew from the group name "Copy", they would differ from the first
    // list. Being equal, they must have been stored with the records by the import.
    EXPECT_EQ(uids(Interchange::VCardOfGroups(paths, {QStringLiteral("Copy")})), first);
    Interchange::ImportVCard(paths,
                             WriteFile("other.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zed\r\n"
                                                    "UID:0a1b2c3d-from-a-phone\r\nEND:VCARD\r\n"),
                             QStringLiteral("Other"));
    EXPECT_EQ(uids(Interchange::VCardOfGroups(paths, {QStringLiteral("Other")})),
              QStringList{QStringLiteral("0a1b2c3d-from-a-phone")});
    // Made from the names, without regard to case, as the names are looked up.
    EXPECT_EQ(VCard::CardUid(QStringLiteral("friends"), QStringLiteral("ANN"), {}),
              VCard::CardUid(QStringLiteral("Friends"), QStringLiteral("Ann"), {}));
    // The group takes part in the UID, so a contact of the same name in another group gets a
    // different one.
    EXPECT_NE(VCard::CardUid(QStringLiteral("Friends"), QStringLiteral("Ann"), {}),
              VCard::CardUid(QStringLiteral("Family"), QStringLiteral("Ann"), {}));
}

// The UID an event must have depends on the group and the record name alone. Neither the contact's
// Name nor the date enters into it, so a corrected birthday keeps its event.
QString BirthdayUidFor(const Records::SaveRequest& s)
{
    return BirthdayUid(QStringLiteral("Friends"), s.recordName);
}

// The Debian interpreter, whose packages (python3-vobject, python3-icalendar) the set-up installs.
QString DebianPython()
{
    // A python3 found first on the PATH can be another one that lacks these packages, so the full
    // path goes first and the bare name is only a fallback.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}

// Runs a script that takes the file as sys.argv[1] and prints one JSON array. On a failure it
// records the script's error output and returns an empty array, so a caller has to check the size
// before it looks at the entries.
QJsonArray RunPython(const char* script, const QString& file)
{
    QProcess process;
    process.start(DebianPython(), {QStringLiteral("-c"), QLatin1String(script), file});
    // The exit code is looked at only after the process has ended. An interpreter that could not
    // be started also makes the wait return false.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

TEST_F(Book, PythonsVobjectReadsNamesTelephonesBirthdaysAndPhotos)
{
    const QString file =
        WriteFile("out.vcf", Interchange::VCardOfGroups(paths, {QStringLiteral("Friends")}));
    // vobject reads vCard as 3.0 text, which splits a data: address at its comma, so the photo
    // is taken from vobject's own line parser.
    const char* script = R"PY(
import io, sys, json, base64, hashlib, vobject, vobject.base
text = open(sys.argv[1], encoding='utf-8', newline='').read()
photos = []
for line, n in vobject.base.getLogicalLines(io.StringIO(text)):
    name, params, value, group = vobject.base.parseLine(line, n)
    if name.upper() == 'BEGIN': photos.append('')
    if name.upper() == 'PHOTO':
        head, data = value.split(',', 1)
        photos[-1] = head + ':' + hashlib.sha1(base64.b64decode(data)).hexdigest()
out = []
for i, card in enumerate(vobject.readComponents(text, validate=True)):
    c = card.contents
    out.append({
        'fn': card.fn.value,
        'tel': sorted(t.params.get('TYPE', [''])[0] + '=' + t.value for t in c.get('tel', [])),
        'bday': card.bday.value if 'bday' in c else '',
        'photo': photos[i],
    })
print(json.dumps(out))
)PY";
    // The script reads the file twice: once line by line for the photos and once card by card for
    // the rest. Each BEGIN adds an empty photo entry, so photos[i] belongs to card i, also when
    // that card has no photo.
    const QJsonArray cards = RunPython(script, file);
    // Has to hold before the loop, which takes card i to be record i.
    ASSERT_EQ(cards.size(), qsizetype(saved.size()));
    const IniSnapshot stored = IniFile(paths.GroupFile(QStringLiteral("Friends"))).Snapshot();
    for (size_t i = 0; i < saved.size(); ++i) {
        auto s = saved[i];
        s.record = ReadRecord(stored, s.recordName); // as stored: values are read trimmed
        const QJsonObject c = cards[qsizetype(i)].toObject();
        // A card must have a name, so a record with an empty Name is exported under its record
        // name.
        const QString name =
            s.record.Text(Field::Name).isEmpty() ? s.recordName : s.record.Text(Field::Name);
        EXPECT_EQ(c[QStringLiteral("fn")].toString(), name);
        QStringList tels;
        if (!s.record.Text(Field::PN).isEmpty())
            tels << QStringLiteral("voice=") + s.record.Text(Field::PN);
        if (!s.record.Text(Field::HPN).isEmpty())
            tels << QStringLiteral("cell=") + s.record.Text(Field::HPN);
        if (!s.record.Text(Field::Fax).isEmpty())
            tels << QStringLiteral("fax=") + s.record.Text(Field::Fax);
        // Each type comes at most once in a card, so the word before "=" settles the order, and Qt
        // and Python sort alike whatever the numbers contain.
        tels.sort();
        QStringList read;
        for (const QJsonValue& t : c[QStringLiteral("tel")].toArray())
            read << t.toString();
        EXPECT_EQ(read, tels) << name.toStdString();
        const int month = s.record.Number(Field::Month), day = s.record.Number(Field::Date);
        QString bday;
        // Without a real month or a day there is no BDAY at all, and the empty text is what the
        // script gives for a card without one.
        if (month < 12 && day > 0) {
            // Cards count months from 1, and both parts have two digits: month 2 and day 5 give
            // "0305".
            const QString mmdd = QStringLiteral("%1%2")
                                     .arg(month + 1, 2, 10, QLatin1Char('0'))
                                     .arg(day, 2, 10, QLatin1Char('0'));
            // A date that is one keeps its year; 29 February of a year that is not a leap
            // year goes without it.
            const QString year = s.record.Text(Field::Year);
            // 1992 with 29 February gives "19920229", while 1991 gives "--0229" because that date
            // does not exist. "19x0" has four characters too, but toInt makes it 0, and Qt has no
            // year 0, so it also goes without a year.
            bday = year.size() == 4 && QDate(year.toInt(), month + 1, day).isValid()
                       ? year + mmdd
                       : QStringLiteral("--") + mmdd;
        }
        EXPECT_EQ(c[QStringLiteral("bday")].toString(), bday) << name.toStdString();
        // The script cuts the value at its first comma and joins the part before it with a hash of
        // the decoded data, so this compares the media type and the exact bytes of the photo at
        // once.
        const QString photo =
            s.photo.isEmpty()
                ? QString()
                : QStringLiteral("data:image/jpeg;base64:") +
                      QString::fromLatin1(
                          QCryptographicHash::hash(s.photo, QCryptographicHash::Sha1).toHex());
        EXPECT_EQ(c[QStringLiteral("photo")].toString(), photo) << name.toStdString();
    }
}

// The 3.0 form carries the same: every key and photo comes back, and vobject reads the photo
// itself (it drops a 4.0 data: address).
TEST_F(Book, Version3CardsCarryTheSameAndVobjectReadsTheirPhotos)
{
    // The same round trip as for the default form, where a photo is written as a data: address.
    // Here it has to be a base64 value with its type in the parameters.
    const QByteArray vcf =
        Interchange::VCardOfGroups(paths, {QStringLiteral("Friends")}, VCard::Version::V3);
    EXPECT_TRUE(vcf.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
    EXPECT_FALSE(vcf.contains("PHOTO:data:"));
    EXPECT_TRUE(vcf.contains("\r\nPHOTO;ENCODING=b;TYPE=JPEG:"));
    // The import is not told the version; it has to take both photo forms from the card itself.
    const auto report =
        Interchange::ImportVCard(paths, WriteFile("out3.vcf", vcf), QStringLiteral("Copy"));
    EXPECT_TRUE(report.unplaced.isEmpty()) << report.Text().toStdString();
    ExpectSameRecordsAndPhotos(QStringLiteral("Friends"), QStringLiteral("Copy"));

    // vobject decodes the photo of a 3.0 card itself, so photo.value is already the JPEG's bytes
    // and no base64 step is needed before the hash.
    const char* script = R"PY(
import sys, json, hashlib, vobject
out = []
for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8', newline='').read(), validate=True):
    c = card.contents
    out.append([card.fn.value, card.version.value,
                hashlib.sha1(card.photo.value).hexdigest() if 'photo' in c else ''])
print(json.dumps(out))
)PY";
    const QJsonArray cards = RunPython(script, WriteFile("out3.vcf", vcf));
    ASSERT_EQ(cards.size(), qsizetype(saved.size()));
    for (size_t i = 0; i < saved.size(); ++i) {
        const QJsonArray c = cards[qsizetype(i)].toArray();
        EXPECT_EQ(c[1].toString(), QStringLiteral("3.0"));
        const QString sha =
            saved[i].photo.isEmpty()
                ? QString()
                : QString::fromLatin1(
                      QCryptographicHash::hash(saved[i].photo, QCryptographicHash::Sha1).toHex());
        EXPECT_EQ(c[2].toString(), sha) << saved[i].recordName.toStdString();
    }
}

// The cards of a file, each as its own bytes.
QList<QByteArray> SplitCards(const QByteArray& vcf)
{
    QList<QByteArray> cards;
    // Each piece runs from one BEGIN:VCARD to just before the next, line breaks included, and the
    // last one to the end, since mid takes the rest for a length of -1. The search goes on at at +
    // 1 because at itself would find the same card again. A value that contained BEGIN:VCARD would
    // be cut in two; the generated texts have none.
    for (qsizetype at = vcf.indexOf("BEGIN:VCARD"); at >= 0;) {
        const qsizetype next = vcf.indexOf("BEGIN:VCARD", at + 1);
        cards << vcf.mid(at, next < 0 ? -1 : next - at);
        at = next;
    }
    return cards;
}

// khard (a vobject-based address book) and a Radicale CardDAV server take every card we write,
// in both versions: khard lists every record, the server accepts each card put on its own, and
// gives back every property; in 3.0 the photo too, byte for byte. (A 4.0 data: photo is lost by
// vobject, which is why 3.0 is there.)
TEST_F(Book, KhardAndARadicaleServerTakeEveryCard)
{
    // GTEST_SKIP leaves the whole test, so with either tool absent neither version is tried.
    for (const char* tool : {"/usr/bin/khard", "/usr/bin/radicale"})
        if (!QFileInfo::exists(QLatin1String(tool)))
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    for (const VCard::Version version : {VCard::Version::V4, VCard::Version::V3}) {
        const bool v3 = version == VCard::Version::V3;
        SCOPED_TRACE(v3 ? "vCard 3.0" : "vCard 4.0");
        // A folder for each version, as khard and the script take every file they find there: with
        // a shared one the second pass would read the cards of the first as well.
        const QString folder = dir.Path(v3 ? QStringLiteral("cards3") : QStringLiteral("cards4"));
        const QList<QByteArray> cards =
            SplitCards(Interchange::VCardOfGroups(paths, {QStringLiteral("Friends")}, version));
        ASSERT_EQ(cards.size(), qsizetype(saved.size()));
        QStringList uids;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            // Three digits with leading zeros make the order by name the order of the cards,
            // card-002 before card-010, which the script's sorted listing follows.
            dir.Write(QStringLiteral("%1/card-%2.vcf")
                          .arg(QFileInfo(folder).fileName())
                          .arg(i, 3, 10, QLatin1Char('0')),
                      cards[i]);
            // The expected UIDs are read out of the very cards that were written, one card at a
            // time, and compared below with what khard finds in them.
            uids << VCard::FromCard(VCard::Parse(cards[i]).value(0)).uid;
        }

        // khard, with a configuration of its own pointing at the cards.
        const QString config = folder + QStringLiteral(".conf");
        // Both editors are /bin/true, which ends at once, so no real editor can open and wait for
        // input.
        dir.Write(QFileInfo(config).fileName(),
                  "[addressbooks]\n[[rolvik]]\npath = " + folder.toUtf8() +
                      "\n[general]\neditor = /bin/true\nmerge_editor = /bin/true\n");
        QProcess khard;
        khard.start(
            QStringLiteral("/usr/bin/khard"),
            {QStringLiteral("-c"), config, QStringLiteral("list"), QStringLiteral("--parsable")});
        ASSERT_TRUE(khard.waitForFinished(60000));
        const QString errors = QString::fromUtf8(khard.readAllStandardError());
        EXPECT_EQ(khard.exitCode(), 0) << errors.toStdString();
        // The first column of a parsable line is the contact's UID. khard lists in an order of its
        // own, so both sides are sorted, and the comparison fails for a record that is absent,
        // extra or listed twice.
        QStringList listed;
        for (const QString& line : QString::fromUtf8(khard.readAllStandardOutput())
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            listed << line.section(QLatin1Char('\t'), 0, 0);
        listed.sort();
        QStringList expected = uids;
        expected.sort();
        EXPECT_EQ(listed, expected) << "khard lists every record: " << errors.toStdString();

        // A Radicale server on a free port of 127.0.0.1, with storage of its own, started and
        // stopped by the script; every card PUT on its own, then read back with GET.
        const char* script = R"PY(
import base64, hashlib, json, os, socket, subprocess, sys, tempfile, time, urllib.error, urllib.request, vobject
cards, v3 = sys.argv[1], sys.argv[2] == '3'
s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()
store = tempfile.TemporaryDirectory()
server = subprocess.Popen(['/usr/bin/radicale', '--server-hosts', '127.0.0.1:%d' % port,
                           '--storage-filesystem-folder', store.name, '--auth-type', 'none'],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
def request(method, url, data=None, kind=None):
    headers = {'Authorization': 'Basic ' + base64.b64encode(b'rolvik:x').decode()}
    if kind: headers['Content-Type'] = kind
    try:
        with urllib.request.urlopen(urllib.request.Request(url, data, headers, method=method), timeout=20) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()
def properties(text):
    out = []
    for p in vobject.readOne(text.decode('utf-8')).getChildren():
        if p.name.upper() in ('PRODID', 'VERSION'): continue
        value = p.value
        if p.name.upper() == 'PHOTO':
            if not v3: continue
            value = hashlib.sha1(value).hexdigest()
        out.append(p.name.upper() + ':' + str(value))
    return sorted(out)
try:
    for _ in range(200):
        try: socket.create_connection(('127.0.0.1', port), 0.2).close(); break
        except OSError: time.sleep(0.05)
    base = 'http://127.0.0.1:%d/rolvik/book/' % port
    made = request('MKCOL', base, b'<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>', 'application/xml')[0]
    result = {'mkcol': made, 'cards': []}
    for name in sorted(os.listdir(cards)):
        sent = open(os.path.join(cards, name), 'rb').read()
        put = request('PUT', base + name, sent, 'text/vcard; charset=utf-8')
        got, body = request('GET', base + name)
        result['cards'].append({'name': name, 'put': put[0], 'why': put[1].decode('utf-8', 'replace'), 'get': got,
                                'same': got == 200 and properties(sent) == properties(body),
                                'sent': properties(sent), 'back': properties(body) if got == 200 else []})
finally:
    server.terminate(); server.wait(10)
print(json.dumps(result))
)PY";
        QProcess python;
        python.start(DebianPython(), {QStringLiteral("-c"), QLatin1String(script), folder,
                                      v3 ? QStringLiteral("3") : QStringLiteral("4")});
        // The limit covers starting the server and a PUT and a GET for each of the 63 cards, so it
        // is longer than for the other scripts.
        ASSERT_TRUE(python.waitForFinished(180000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        // 201 is the answer for a collection that was made. Without it there is no address book
        // for the cards to go into.
        EXPECT_EQ(result[QStringLiteral("mkcol")].toInt(), 201);
        const QJsonArray put = result[QStringLiteral("cards")].toArray();
        // Fewer results than cards would otherwise pass, since the loop below looks only at the
        // results there are.
        ASSERT_EQ(put.size(), cards.size());
        for (const QJsonValue& value : put) {
            const QJsonObject card = value.toObject();
            const std::string name = card[QStringLiteral("name")].toString().toStdString();
            // Any code from 200 to 299 counts as accepted.
            EXPECT_GE(card[QStringLiteral("put")].toInt(), 200) << name;
            EXPECT_LT(card[QStringLiteral("put")].toInt(), 300)
                << name << ": " << card[QStringLiteral("why")].toString().toStdString();
            // same is false as well when the card could not be fetched. Both lists of properties
            // are then printed, so the one that differs can be found.
            EXPECT_TRUE(card[QStringLiteral("same")].toBool())
                << name << "\nsent: "
                << QJsonDocument(card[QStringLiteral("sent")].toArray()).toJson().toStdString()
                << "\nback: "
                << QJsonDocument(card[QStringLiteral("back")].toArray()).toJson().toStdString();
        }
    }
}

TEST_F(Book, PythonsIcalendarReadsTheBirthdaysWithStableUids)
{
    // The time stamp is handed in and not read from the clock, which is what lets two exports of
    // the same group be compared byte for byte just below.
    const QDateTime stamp(QDate(2026, 12, 16), QTime(8, 0), Qt::UTC);
    // With a reminder three days before each birthday.
    const QByteArray ics =
        Interchange::BirthdaysOfGroups(paths, {QStringLiteral("Friends")}, stamp, nullptr, 3);
    EXPECT_EQ(Interchange::BirthdaysOfGroups(paths, {QStringLiteral("Friends")}, stamp, nullptr, 3),
              ics);
    // decoded('TRIGGER') is a time span, given here in seconds, and BYMONTHDAY is an empty list
    // when the rule has none, so the checks below need no special case for an absent part.
    const char* script = R"PY(
import sys, json, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = []
for e in cal.walk('VEVENT'):
    r = e.get('RRULE')
    alarms = [a for a in e.walk('VALARM')]
    out.append({'uid': str(e.get('UID')), 'summary': str(e.get('SUMMARY')),
                'start': e.decoded('DTSTART').isoformat(), 'freq': r['FREQ'][0],
                'bymonthday': [int(x) for x in r.get('BYMONTHDAY', [])],
                'alarms': [[str(a.get('ACTION')), a.decoded('TRIGGER').total_seconds()]
                           for a in alarms]})
print(json.dumps(out))
)PY";
    const QJsonArray events = RunPython(script, WriteFile("b.ics", ics));
    // Counts the records that should have an event and is at the same time the index of the next
    // one. It moves on only past a record with a birthday, so the pairing holds only if the export
    // leaves out the very records that are left out here.
    int expected = 0;
    QSet<QString> uids;
    const IniSnapshot file = IniFile(paths.GroupFile(QStringLiteral("Friends"))).Snapshot();
    for (auto s : saved) {
        s.record = ReadRecord(file, s.recordName);
        const int month = s.record.Number(Field::Month), day = s.record.Number(Field::Date);
        // The date is tried in 2000, a leap year, so 29 February counts as a birthday whatever the
        // record's own year is, while 31 April or 30 February never does.
        if (month >= 12 || day < 1 || !QDate::isValid(2000, month + 1, day))
            continue;
        const QJsonObject e = events[expected++].toObject();
        const QString name =
            s.record.Text(Field::Name).isEmpty() ? s.recordName : s.record.Text(Field::Name);
        EXPECT_EQ(e[QStringLiteral("summary")].toString(), QStringLiteral("Birthday: ") + name);
        EXPECT_EQ(e[QStringLiteral("freq")].toString(), QStringLiteral("YEARLY"));
        // The reminder of three days comes back as -3 * 86400 = -259200 seconds from the start of
        // the event, and there must be exactly one alarm.
        EXPECT_EQ(e[QStringLiteral("alarms")].toArray(),
                  QJsonArray({QJsonArray({QStringLiteral("DISPLAY"), -3 * 86400.0})}))
            << name.toStdString();
        const QString year = s.record.Text(Field::Year);
        // An event needs a start in some year, and without a usable one that is 2000. "19x0" has
        // four characters, but toInt gives 0 for it, so it starts in 2000 as well.
        const int y = year.size() == 4 && year.toInt() > 0 ? year.toInt() : 2000;
        QDate start(y, month + 1, day);
        if (month == 1 && day == 29) {
            // Day -1 of the month is its last day, so the event falls on 29 February in leap years
            // and on the 28th in the others. A plain yearly rule on the 29th would skip the years
            // between.
            EXPECT_EQ(e[QStringLiteral("bymonthday")].toArray(), QJsonArray({-1}));
            // The start itself has to be a date that exists: for 1991 it is 1991-02-28, while for
            // 1992 or an unknown year (2000) the 29th stands.
            if (!QDate::isLeapYear(y))
                start = QDate(y, 2, 28);
        }
        EXPECT_EQ(e[QStringLiteral("start")].toString(), start.toString(Qt::ISODate))
            << name.toStdString();
        EXPECT_EQ(e[QStringLiteral("uid")].toString(), BirthdayUidFor(s)) << name.toStdString();
        uids.insert(e[QStringLiteral("uid")].toString());
    }
    // expected now holds the number of records with a birthday, so an event left over at the end
    // fails here.
    EXPECT_EQ(events.size(), expected);
    EXPECT_EQ(uids.size(), expected) << "one UID per record";
}

// khal (Debian's) imports the birthdays with their reminders: the day of each in a later year,
// a year-less 29 February on the 28th when the year has none, each with its alarm.
TEST(BirthdayCalendarReaders, KhalShowsEveryBirthdayWithItsReminder)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/khal")))
        GTEST_SKIP() << "khal is not installed (scripts/setup installs it)";
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    Groups::CheckMyID(paths);
    // Ann's birthday is 8 January, Ola's 29 February without a year, and Kim has no date, so two
    // events are expected for three records.
    dir.Write(QStringLiteral("MyID/Family.dat"),
              Crlf("[Ann]\nName=Ann Berg\nYear=1987\nMonth=0\nDate=8\n"
                   "[Ola]\nName=Ola Nord\nMonth=1\nDate=29\n[Kim]\nName=Kim\n"));
    const QDateTime stamp(QDate(2027, 1, 2), QTime(8, 0), Qt::UTC);
    dir.Write(QStringLiteral("b.ics"),
              Interchange::BirthdaysOfGroups(paths, {QStringLiteral("Family")}, stamp, nullptr, 3));
    // The date formats are written out in full so that the list below does not depend on the
    // locale of the machine.
    dir.Write(
        QStringLiteral("khal/config"),
        "[calendars]\n[[birthdays]]\npath = " + dir.Path(QStringLiteral("khal/cal")).toUtf8() +
            "\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
            "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
            "longdatetimeformat = %Y-%m-%d %H:%M\n");
    QDir().mkpath(dir.Path(QStringLiteral("khal/cal")));
    // Runs khal with its home, data and configuration inside the test's folder, so the calendars
    // of whoever runs the test are neither read nor changed. A failed run is recorded with its
    // error output, and whatever was printed is still returned.
    const auto khal = [&dir](const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.Path(QStringLiteral("khal")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.Path(QStringLiteral("khal/data")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/usr/bin/khal"),
                      QStringList{QStringLiteral("-c"), dir.Path(QStringLiteral("khal/config"))} +
                          args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // --batch imports without asking about each event; a question would leave the process waiting
    // until the time limit.
    khal({QStringLiteral("import"), QStringLiteral("--batch"), QStringLiteral("-a"),
          QStringLiteral("birthdays"), dir.Path(QStringLiteral("b.ics"))});
    // The range is the whole of 2027, a later year than the start of either event, so the yearly
    // rule has to produce the dates. The empty day format drops the heading khal puts before each
    // day, which leaves one line for each event.
    const QString listed =
        khal({QStringLiteral("list"), QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"),
              QStringLiteral("--format"), QStringLiteral("{start-date} {title} {alarm-symbol}"),
              QStringLiteral("--day-format"), QString()});
    QStringList lines = listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // simplified() trims the ends and makes a run of blanks one, so khal's spacing does not
    // matter.
    for (QString& line : lines)
        line = line.simplified();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("2027-01-08 Birthday: Ann Berg \u23F0"),
                                  QStringLiteral("2027-02-28 Birthday: Ola Nord \u23F0")}))
        << listed.toStdString();
}

// ---- Cards written by other programs

struct Import : ::testing::Test {
    // Stands before paths, which is built from its folder.
    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    void SetUp() override { Groups::CheckMyID(paths); }
    QString Write(const char* name, const QByteArray& bytes) const
    {
        dir.Write(QLatin1String(name), bytes);
        return dir.Path(QLatin1String(name));
    }
    ContactRecord Record(const QString& section,
                         const QString& group = QStringLiteral("Friends")) const
    {
        // Reads the file anew on each call, so a test sees what the import stored and not a copy
        // from before it.
        return ReadRecord(IniFile(paths.GroupFile(group)).Snapshot(), section);
    }
    // What no field holds is kept with the record, whole: each property named as the report
    // once named it is among the record's card lines, and the report has nothing to list.
    static void ExpectKept(const ContactRecord& r, QStringList described,
                           const Interchange::ImportReport& report)
    {
        // described uses the wording of the report. "ORG: IBM;Accounting (only part of it placed)"
        // loses its ending and is then looked for among the kept lines. An entry ending in "(could
        // not be decoded)" has to be among them too, and also in the report. Kept lines that
        // described does not name do not fail the check.
        QStringList kept;
        for (const QString& line : r.CardLines())
            if (const auto p = VCard::ParseLine(line))
                kept << p->Describe();
        // A value that could not be decoded is kept as it came, and still reported.
        QStringList reported;
        // d is a copy, since the endings are cut off below while reported takes the text with its
        // ending.
        for (QString d : described) {
            if (d.endsWith(QLatin1String(" (could not be decoded)")))
                reported << d;
            d.remove(QStringLiteral(" (only part of it placed)"));
            d.remove(QStringLiteral(" (could not be decoded)"));
            EXPECT_TRUE(kept.contains(d)) << d.toStdString() << " is not among "
                                          << kept.join(QLatin1String(" | ")).toStdString();
        }
        // Only the first entry of the report is compared, so this fits a file in which the card in
        // question is the first with anything to report. With nothing undecoded, both sides are
        // empty lists.
        EXPECT_EQ(report.unplaced.isEmpty() ? QStringList() : report.unplaced[0].unplaced,
                  reported);
    }
    QStringList Sections(const QString& group = QStringLiteral("Friends")) const
    {
        return IniFile(paths.GroupFile(group)).ReadSections();
    }
    // A record "Old" in Friends, there before the import.
    void SaveOld() const
    {
        // Gives the group file some content, so that a test can tell an import that left it alone
        // from one that wrote it anew.
        ContactRecord r;
        r.SetText(Field::Name, QStringLiteral("Old"));
        Records::Save(
            paths,
            {QStringLiteral("Friends"), QStringLiteral("Old"), QStringLiteral("Old"), r, {}, {}});
    }
};

QByteArray Png(int w, int h)
{
    // One flat colour is enough: a PNG has to be turned into a JPEG on import, so only the size is
    // compared afterwards.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(Import, AbooksVCardsWithTheirSecondPhonesAndNotesReported)
{
    // Ann has two e-mail addresses, three telephones and a note, more than the record has fields
    // for, while Bo has the least a contact can do with.
    const QString book = Write("abook.txt", R"(# abook addressbook file

[format]
program=abook
version=0.6.1

[0]
name=Ann Lee
email=ann@example.org,ann.lee@example.net
address=Strandgaten 4
city=Bergen
zip=5013
country=Norway
phone=+47 55 00 00 00
workphone=+47 22 00 00 00
mobile=+47 900 00 000
nick=Annie
url=https://ann.example.org
notes=Met at the fish market

[1]
name=Bo Ek
email=bo@example.com
)");
    QProcess abook;
    // HOME points into the test's folder, so abook does not touch the address book or settings of
    // whoever runs the test.
    abook.setProcessEnvironment([&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.AppDir());
        return env;
    }());
    abook.start(QStringLiteral("abook"),
                {"--convert", "--informat", "abook", "--infile", book, "--outformat", "vcard",
                 "--outfile", dir.Path(QStringLiteral("abook.vcf"))});
    // abook has to be there: unlike the khard and khal tests, this one fails without it and is not
    // skipped.
    ASSERT_TRUE(abook.waitForFinished(30000)) << "abook is installed by the set-up script";
    ASSERT_EQ(abook.exitCode(), 0) << abook.readAllStandardError().toStdString();

    const auto report = Interchange::ImportVCard(paths, dir.Path(QStringLiteral("abook.vcf")),
                                                 QStringLiteral("Friends"));
    EXPECT_EQ(report.records, QStringList({"Ann Lee", "Bo Ek"}));
    const ContactRecord ann = Record(QStringLiteral("Ann Lee"));
    EXPECT_EQ(ann.Text(Field::Name), QStringLiteral("Ann Lee"));
    EXPECT_EQ(ann.Text(Field::NName), QStringLiteral("Annie"));
    // The filled parts of the address are joined with ", " in the order the card has them, street,
    // city, postal code and country, and the empty parts leave no stray commas.
    EXPECT_EQ(ann.Text(Field::Address), QStringLiteral("Strandgaten 4, Bergen, 5013, Norway"));
    EXPECT_EQ(ann.Text(Field::PN), QStringLiteral("+47 55 00 00 00"));
    EXPECT_EQ(ann.Text(Field::HPN), QStringLiteral("+47 900 00 000"));
    EXPECT_EQ(ann.Text(Field::Mail), QStringLiteral("ann@example.org"));
    EXPECT_EQ(ann.Text(Field::Web), QStringLiteral("https://ann.example.org"));
    EXPECT_EQ(Record(QStringLiteral("Bo Ek")).Text(Field::Mail), QStringLiteral("bo@example.com"));
    // The record has one field for mail, one for the mobile and one for another telephone. The
    // first address and the two telephones checked above fill them, and the rest stays with the
    // record as card lines.
    ExpectKept(ann,
               {"TEL;TYPE=work: +47 22 00 00 00", "EMAIL;TYPE=1,internet: ann.lee@example.net",
                "NOTE: Met at the fish market"},
               report);
}

TEST_F(Import, VCard3GroupedPropertiesAndAPngPhoto)
{
    // Larger than the photos of the other cards here, with sides of different length, so that a
    // photo turned on its side or cut would show in the size.
    const QByteArray png = Png(30, 20);
    QByteArray card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Example//Mail Service//EN\r\n"
        "N:Lee;Ann;;;\r\nFN:Ann Lee\r\nORG:Fjord & Co;Design\r\nTITLE:Architect\r\n"
        "item1.EMAIL;type=INTERNET;type=pref:ann@example.org\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
        "item2.EMAIL;type=INTERNET:second@example.org\r\n"
        "TEL;type=CELL;type=VOICE;type=pref:+47 900\r\nTEL;type=HOME;type=VOICE:55 00\r\n"
        "TEL;type=WORK;type=FAX:22 11\r\nTEL;type=CELL:+47 911\r\n"
        "item3.ADR;type=HOME:;;Strandgaten 4;Bergen;;5013;Norway\r\n"
        "BDAY;value=date:1990-01-31\r\nCATEGORIES:friend,sailing\r\n"
        "ANNIVERSARY:2015-06-20\r\nNOTE:Line one\\nline two\r\n"
        "PHOTO;ENCODING=b;TYPE=PNG:";
    const QByteArray base64 = png.toBase64();
    // The first piece goes on the PHOTO line itself. Each later one starts with a blank, the mark
    // of a folded line, which the reader has to take out before it decodes the base64.
    for (qsizetype i = 0; i < base64.size(); i += 60)
        card += (i ? " " : "") + base64.mid(i, 60) + "\r\n";
    card += "END:VCARD\r\n";
    const auto report =
        Interchange::ImportVCard(paths, Write("g.vcf", card), QStringLiteral("Friends"));
    const ContactRecord ann = Record(QStringLiteral("Ann Lee"));
    // ORG holds the company and then its units. Only the first part has a field, so the whole line
    // is kept too, as ExpectKept checks below.
    EXPECT_EQ(ann.Text(Field::Company), QStringLiteral("Fjord & Co"));
    EXPECT_EQ(ann.Text(Field::Occupation), QStringLiteral("Architect"));
    EXPECT_EQ(ann.Text(Field::Mail), QStringLiteral("ann@example.org"));
    // Two telephones are of type CELL. The one marked pref is placed and the other stays as a card
    // line.
    EXPECT_EQ(ann.Text(Field::HPN), QStringLiteral("+47 900"));
    EXPECT_EQ(ann.Text(Field::PN), QStringLiteral("55 00"));
    EXPECT_EQ(ann.Text(Field::Fax), QStringLiteral("22 11"));
    EXPECT_EQ(ann.Text(Field::Address), QStringLiteral("Strandgaten 4, Bergen, 5013, Norway"));
    EXPECT_EQ(ann.Text(Field::Year), QStringLiteral("1990"));
    // January is month 0 in the record, though 01 in the card.
    EXPECT_EQ(ann.Number(Field::Month), 0);
    EXPECT_EQ(ann.Number(Field::Date), 31);
    EXPECT_EQ(ann.Text(Field::Tag), QStringLiteral("friend, sailing"));
    // Describe gives property names in capitals and types in small letters, and shows a line break
    // as a blank, so "Line one\\nline two" is looked for as "Line one line two".
    ExpectKept(ann,
               {"ORG: Fjord & Co;Design (only part of it placed)", "X-ABLABEL: _$!<Other>!$_",
                "EMAIL;TYPE=internet: second@example.org", "TEL;TYPE=cell: +47 911",
                "ANNIVERSARY: 2015-06-20", "NOTE: Line one line two"},
               report);
    // The PNG became a JPEG of the same size.
    const QByteArray photo = Photos::ReadFile(
        *paths.ExistingPhotoFile(QStringLiteral("Friends"), QStringLiteral("Ann Lee")));
    // A JPEG starts with the bytes FF D8, a PNG does not.
    EXPECT_TRUE(photo.startsWith("\xFF\xD8"));
    EXPECT_EQ(QImage::fromData(photo).size(), QSize(30, 20));
}

TEST_F(Import, VCard21QuotedPrintableAndCharsets)
{
    // The same letters come in two charsets: =D8 is Ø in ISO-8859-1, while UTF-8 needs =C3=98. The
    // "=" at the end of the ADR line continues it, so "Norge" is joined on without the blank a
    // folded line would have. HOME, CELL and PAGER stand bare, without TYPE=, as version 2.1
    // allows.
    const QByteArray card =
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:=D8deg=E5rd;Bj=F8rn\r\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Bj=C3=B8rn =C3=98deg=C3=A5rd\r\n"
        "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Storgata 1=0D=0ALeil. 2;Oslo;;0155;=\r\n"
        "Norge\r\n"
        "TEL;CELL:+47 400\r\nTEL;PAGER:+47 401\r\n"
        "EMAIL;INTERNET:bjorn@example.no\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;;;;\r\nEMAIL:only@example.com\r\nEND:VCARD\r\n";
    const auto report =
        Interchange::ImportVCard(paths, Write("old.vcf", card), QStringLiteral("Friends"));
    // The second card has an empty N and no FN, so its record takes its name from the e-mail
    // address.
    EXPECT_EQ(report.records,
              QStringList({QStringLiteral("Bjørn Ødegård"), QStringLiteral("only@example.com")}));
    const ContactRecord b = Record(QStringLiteral("Bjørn Ødegård"));
    // The line break inside the street, =0D=0A, becomes ", " just as the gap between two parts
    // does.
    EXPECT_EQ(b.Text(Field::Address), QStringLiteral("Storgata 1, Leil. 2, Oslo, 0155, Norge"));
    EXPECT_EQ(b.Text(Field::HPN), QStringLiteral("+47 400"));
    EXPECT_EQ(b.Text(Field::Mail), QStringLiteral("bjorn@example.no"));
    ExpectKept(b, {"TEL;TYPE=pager: +47 401"}, report);
}

// Cards in the shapes other programs write them, each small: the record each must give, its
// photo, and what the report lists.
TEST_F(Import, CardsInTheShapesOtherProgramsWrite)
{
    // The JPEG is 12 by 8 and the PNG 30 by 20, so the size alone tells below which of them a
    // photo was made from.
    const QByteArray jpeg = MakeJpeg(12, 8);
    const QByteArray jpeg64 = jpeg.toBase64();
    const QByteArray png64 = Png(30, 20).toBase64();
    // The line end is an argument because two of the shapes below differ in nothing else; it
    // closes the BEGIN and END lines as well, and the body has to use the same one.
    auto card = [](const QByteArray& body, const QByteArray& end = "\r\n") {
        QByteArray out = "BEGIN:VCARD" + end + body + "END:VCARD" + end;
        return out;
    };
    const struct {
        const char* shape;
        QByteArray bytes;
        const char* record;
        const char* mobile;   // the placed telephone, when the card has one
        QSize photo;          // empty: no photo
        QStringList unplaced; // the report's lines for the card
    } cases[] = {
        {"vobject 4.0: the data address escaped as text",
         card("VERSION:4.0\r\nFN:Ann\r\nPHOTO:data:image/png\\;base64\\," + png64 + "\r\n"),
         "Ann",
         "",
         QSize(30, 20),
         {}},
        {"Apple: a bare BASE64",
         card("VERSION:3.0\r\nFN:Bo\r\nPHOTO;BASE64:" + jpeg64 + "\r\n"),
         "Bo",
         "",
         QSize(12, 8),
         {}},
        {"TYPE=base64",
         card("VERSION:3.0\r\nFN:Cy\r\nPHOTO;TYPE=base64:" + jpeg64 + "\r\n"),
         "Cy",
         "",
         QSize(12, 8),
         {}},
        {"ENCODING=BASE64;TYPE=JPEG",
         card("VERSION:3.0\r\nFN:Di\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:" + jpeg64 + "\r\n"),
         "Di",
         "",
         QSize(12, 8),
         {}},
        {"ENCODING=B",
         card("VERSION:3.0\r\nFN:Ed\r\nPHOTO;ENCODING=B:" + jpeg64 + "\r\n"),
         "Ed",
         "",
         QSize(12, 8),
         {}},
        {"2.1: a bare QUOTED-PRINTABLE",
         card("VERSION:2.1\r\nN;QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;J=C3=BCrgen\r\n"
              "TEL;CELL:+49 1\r\n"),
         "Jürgen Müller",
         "+49 1",
         {},
         {}},
        {"2.1: quoted-printable that does not decode",
         card("VERSION:2.1\r\nFN:Flo\r\nNICKNAME;QUOTED-PRINTABLE:a=ZZb\r\n"),
         "Flo",
         "",
         {},
         {"NICKNAME: a=ZZb (could not be decoded)"}},
        {"CR CR LF line ends, a folded line",
         card("VERSION:3.0\r\r\nFN:Gu\r\r\n ri\r\r\nTEL;TYPE=cell:+47 2\r\r\n", "\r\r\n"),
         "Guri",
         "+47 2",
         {},
         {}},
        {"lone CR line ends",
         card("VERSION:3.0\rFN:Hal\r dis\rTEL;TYPE=cell:+47 3\r", "\r"),
         "Haldis",
         "+47 3",
         {},
         {}},
        {"caret escapes in parameters, quoted or not",
         card("VERSION:4.0\r\nFN:Ida\r\nTEL;TYPE=\"pager^^x\":1\r\nTEL;TYPE=pager^'y:2\r\n"),
         "Ida",
         "",
         {},
         {"TEL;TYPE=pager^x: 1", "TEL;TYPE=pager\"y: 2"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        // A group for each shape keeps a record of one shape from taking the name or the photo of
        // another. The number is counted up even when a shape is refused, so the groups stay
        // apart.
        const QString group = QStringLiteral("Shape%1").arg(++number);
        SCOPED_TRACE(c.shape);
        Interchange::ImportReport report;
        // Caught here so that one refused shape is reported by itself and the shapes after it are
        // still tried.
        try {
            report = Interchange::ImportVCard(paths, Write("shape.vcf", c.bytes), group);
        } catch (const RolvikError& e) {
            ADD_FAILURE() << "refused: " << e.message().toStdString();
            continue;
        }
        const QString record = QString::fromUtf8(c.record);
        EXPECT_EQ(report.records, QStringList{record});
        EXPECT_EQ(Record(record, group).Text(Field::HPN), QString::fromUtf8(c.mobile));
        const auto photo = paths.ExistingPhotoFile(group, record);
        // A case without a photo leaves its size at {}, which isEmpty() reports as empty, so a
        // photo must exist exactly when the case gives a size.
        EXPECT_EQ(photo.has_value(), !c.photo.isEmpty());
        if (photo) {
            EXPECT_EQ(QImage::fromData(Photos::ReadFile(*photo)).size(), c.photo);
            // Only the JPEG can be compared byte for byte. The PNG is encoded anew as a JPEG, so
            // for that one the size has to do.
            if (c.photo == QSize(12, 8)) {
                EXPECT_EQ(Photos::ReadFile(*photo), jpeg) << "a JPEG is kept byte for byte";
            }
        }
        ExpectKept(Record(record, group), c.unplaced, report);
    }
}

// An error names the line an editor shows, whatever ends the lines.
TEST_F(Import, AnErrorNamesTheLineAnEditorShows)
{
    for (const QByteArray& end :
         {QByteArray("\r\n"), QByteArray("\r\r\n"), QByteArray("\r"), QByteArray("\n")}) {
        QByteArray bytes = "BEGIN:VCARD" + end + "FN:A" + end + " b" + end + "no property here" +
                           end + "END:VCARD" + end;
        try {
            Interchange::ImportVCard(paths, Write("bad.vcf", bytes), QStringLiteral("Friends"));
            // Reached only when nothing was thrown. It records a failure and throws nothing
            // itself, so the handler below does not see it.
            ADD_FAILURE() << "imported";
        } catch (const RolvikError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(": Line 4 of ")))
                << e.message().toStdString();
        }
    }
}

TEST_F(Import, AByteOrderMarkStartingAValueIsKept)
{
    // Not the file's mark (that one is skipped), one at the start of a value: a character of
    // the value, and the tab after it is no longer at the start of the record name.
    const QByteArray cards = "\xEF\xBB\xBF"
                             "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xEF\xBB\xBF\tTab Lee\r\n"
                             "TITLE:\xEF\xBB\xBF"
                             "Boss\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                             "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EF=BB=BF=09Qp Lee\r\n"
                             "END:VCARD\r\n";
    // The mark is tried in three places: at the start of FN, at the start of TITLE, and in
    // quoted-printable, where =EF=BB=BF=09 becomes the mark and a tab only after decoding.
    const auto report =
        Interchange::ImportVCard(paths, Write("bom.vcf", cards), QStringLiteral("Friends"));
    // U+FEFF is the character that the bytes EF BB BF decode to.
    const QString mark(QChar(0xFEFF));
    EXPECT_EQ(report.records,
              QStringList({mark + QStringLiteral("\tTab Lee"), mark + QStringLiteral("\tQp Lee")}));
    EXPECT_EQ(Record(mark + QStringLiteral("\tTab Lee")).Text(Field::Name),
              mark + QStringLiteral("\tTab Lee"));
    EXPECT_EQ(Record(mark + QStringLiteral("\tTab Lee")).Text(Field::Occupation),
              mark + QStringLiteral("Boss"));
    EXPECT_EQ(Record(mark + QStringLiteral("\tQp Lee")).Text(Field::Name),
              mark + QStringLiteral("\tQp Lee"));
}

TEST_F(Import, NamesAlreadyThereGetANumberAndNothingIsOverwritten)
{
    // This record holds the name the first two cards below ask for, with number 1, so a card that
    // wrote over it would show as 2 or 3.
    Records::Save(paths, {QStringLiteral("Friends"),
                          QStringLiteral("Ann Lee"),
                          QStringLiteral("Ann Lee"),
                          [] {
                              ContactRecord r;
                              r.SetText(Field::Name, QStringLiteral("Ann Lee"));
                              r.SetText(Field::PN, QStringLiteral("1"));
                              return r;
                          }(),
                          {},
                          {}});
    // The second card differs from the first only in the case of its name, and the third has the
    // brackets that enclose a section name in the group file.
    const QByteArray cards = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nTEL:2\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:ann lee\r\nTEL:3\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:[Boss]\r\nEND:VCARD\r\n";
    const auto report =
        Interchange::ImportVCard(paths, Write("d.vcf", cards), QStringLiteral("Friends"));
    // Names are compared without regard to case, so "ann lee" finds both "Ann Lee" and "(2)" taken
    // and becomes "(3)", in its own spelling. The brackets of "[Boss]" turn into parentheses.
    EXPECT_EQ(report.records, QStringList({"Ann Lee (2)", "ann lee (3)", "(Boss)"}));
    EXPECT_EQ(Sections(), QStringList({"Ann Lee", "Ann Lee (2)", "ann lee (3)", "(Boss)"}));
    EXPECT_EQ(Record(QStringLiteral("Ann Lee")).Text(Field::PN), QStringLiteral("1"));
    EXPECT_EQ(Record(QStringLiteral("Ann Lee (2)")).Text(Field::PN), QStringLiteral("2"));
    EXPECT_EQ(Record(QStringLiteral("ann lee (3)")).Text(Field::PN), QStringLiteral("3"));
}

QByteArray CardWithPhoto(const QString& name)
{
    // The photo is the same for each name; the tests that use this look at where it is saved and
    // not at what it shows.
    return "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + name.toUtf8() +
           "\r\nPHOTO:data:image/jpeg;base64," + MakeJpeg(12, 10).toBase64() + "\r\nEND:VCARD\r\n";
}

TEST_F(Import, APhotosNameIsAlwaysOneAFileCanHave)
{
    // A photo is saved under its record's name: a card name no file can have is made into one
    // before anything is written, so that every card and every photo goes in.
    const struct {
        // Each character a file name cannot have becomes one "_", so "a<b>|c\"d*" gives
        // "a_b__c_d_". CON is a device name on Windows and gets a "_" at its end. 300 letters of 2
        // bytes are cut to 125: 250 bytes and the 4 of ".jpg" make 254, and one letter more would
        // pass 255. "AC_DC" comes after "AC/DC" has taken that name, so it gets a number.
        QString card, record;
    } cases[] = {
        {QStringLiteral("AC/DC"), QStringLiteral("AC_DC")},
        {QStringLiteral("CON"), QStringLiteral("CON_")},
        {QStringLiteral("what?"), QStringLiteral("what_")},
        {QStringLiteral("a<b>|c\"d*"), QStringLiteral("a_b__c_d_")},
        {QString(300, QChar(0xE6)), QString(125, QChar(0xE6))}, // 2 bytes each, 255 at most
        {QStringLiteral("AC_DC"), QStringLiteral("AC_DC (2)")},
        {QStringLiteral("Omega"), QStringLiteral("Omega")},
    };
    QByteArray cards;
    QStringList expected;
    for (const auto& c : cases) {
        cards += CardWithPhoto(c.card);
        expected << c.record;
    }
    // Without a photo, a name needs to be no file's: it stays as it is.
    cards += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:AC/DC live\r\nEND:VCARD\r\n";
    // The slash stays here because no file is made for this record; as a section name it is no
    // problem.
    expected << QStringLiteral("AC/DC live");
    const auto report =
        Interchange::ImportVCard(paths, Write("names.vcf", cards), QStringLiteral("Friends"));
    // The records come in the order of the cards, so expected is filled in that same order above.
    EXPECT_EQ(report.records, expected);
    EXPECT_EQ(Sections(), expected);
    for (const auto& c : cases) {
        EXPECT_TRUE(
            dir.Exists(QStringLiteral("Photos/Friends/") + c.record + QStringLiteral(".jpg")))
            << c.record.toStdString();
        // Only the record name is changed to fit a file. The contact's own name keeps its slash,
        // quotes or full length.
        EXPECT_EQ(Record(c.record).Text(Field::Name), c.card) << "the card's name stays its Name";
    }
    // The five cards whose names were changed to fit a file are listed: the first five cases.
    // "AC_DC (2)" is not among them, since its name fits a file and was merely taken. Cards are
    // numbered from 1.
    ASSERT_EQ(report.renamed.size(), 5);
    EXPECT_EQ(report.renamed[0].number, 1);
    EXPECT_EQ(report.renamed[0].from, QStringLiteral("AC/DC"));
    EXPECT_EQ(report.renamed[0].to, QStringLiteral("AC_DC"));
    EXPECT_TRUE(report.Text().contains(QStringLiteral("Card 2, \"CON\", saved as \"CON_\"")))
        << report.Text().toStdString();
}

TEST_F(Import, APhotoThatCannotBeWrittenLeavesEverythingAsItWas)
{
    SaveOld();
    // A folder where Zed's photo would go: that photo cannot be written, after Alpha's was.
    dir.Write(QStringLiteral("Photos/Friends/Zed.jpg/in the way"), "x");
    // The order matters: Alpha's photo can be written and Zed's cannot, so the import fails with
    // one photo already saved and has to take it back.
    const QString file = Write("two.vcf", CardWithPhoto(QStringLiteral("Alpha")) +
                                              CardWithPhoto(QStringLiteral("Zed")));
    // Taken after the obstacle is set up, so that the comparisons below show only what the import
    // itself did.
    const QByteArray group = dir.Read(QStringLiteral("MyID/Friends.dat"));
    const QStringList tree = dir.Tree();
    EXPECT_THROW(Interchange::ImportVCard(paths, file, QStringLiteral("Friends")), RolvikError);
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Friends.dat")), group);
    EXPECT_EQ(dir.Tree(), tree) << "no photo and no note left behind";
    // Once the way is clear, the same file goes in whole, once.
    QDir(dir.Path(QStringLiteral("Photos/Friends/Zed.jpg"))).removeRecursively();
    // Had the failed import left Alpha behind, this one would give "Alpha (2)".
    Interchange::ImportVCard(paths, file, QStringLiteral("Friends"));
    EXPECT_EQ(Sections(), QStringList({"Old", "Alpha", "Zed"}));
}

// An export with damaged photos (cut short, not a picture, not base64) loses only those photos:
// every card is imported, and the report names each card whose photo was not saved, and why.
TEST_F(Import, ADamagedPhotoCostsOnlyThatPhoto)
{
    // Large enough that its first 300 bytes are a picture cut short. In base64 those bytes are
    // still valid, so that fault shows only when the picture is decoded.
    const QByteArray good = MakeJpeg(16, 16);
    auto card = [](const char* name, const QByteArray& photo) {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QByteArray(name) + "\r\n" + photo +
               "END:VCARD\r\n";
    };
    const QByteArray bytes =
        card("One", "PHOTO;ENCODING=b;TYPE=JPEG:" + good.toBase64() + "\r\n") +
        card("Cut", "PHOTO;ENCODING=b;TYPE=JPEG:" + good.left(300).toBase64() + "\r\n") +
        card("Text",
             "PHOTO:data:image/png;base64," + QByteArray("not a picture").toBase64() + "\r\n") +
        card("Noise", "PHOTO;ENCODING=b;TYPE=JPEG:@@@@\r\n") +
        card("Two", "PHOTO;ENCODING=b;TYPE=JPEG:" + good.toBase64() + "\r\n");
    const auto report =
        Interchange::ImportVCard(paths, Write("android.vcf", bytes), QStringLiteral("Friends"));
    // The damaged cards keep their places between the good ones, and each of the five still
    // becomes a record.
    EXPECT_EQ(report.records, QStringList({"One", "Cut", "Text", "Noise", "Two"}));
    // The card after the damaged ones has its photo as well, so a fault does not stop the photos
    // that follow, and the good ones are stored byte for byte.
    for (const char* name : {"One", "Two"})
        EXPECT_EQ(Photos::ReadFile(
                      *paths.ExistingPhotoFile(QStringLiteral("Friends"), QLatin1String(name))),
                  good);
    const struct {
        int card;
        const char* name;
        const char* why;
    } damaged[] = {{2, "Cut", "photo of card 2"},
                   {3, "Text", "not a picture"},
                   {4, "Noise", "not valid base64"}};
    // The report lists only the cards with something to tell, so entry 0 is card 2. The numbers
    // checked below are those of the cards in the file.
    ASSERT_EQ(report.unplaced.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& d = damaged[i];
        EXPECT_FALSE(paths.ExistingPhotoFile(QStringLiteral("Friends"), QLatin1String(d.name)));
        EXPECT_EQ(report.unplaced[i].number, d.card);
        // Has to be an assertion, since the next line takes the first entry.
        ASSERT_EQ(report.unplaced[i].unplaced.size(), 1);
        const QString line = report.unplaced[i].unplaced[0];
        EXPECT_TRUE(line.startsWith(QLatin1String("PHOTO (not saved): ")) &&
                    line.contains(QLatin1String(d.why)))
            << line.toStdString();
    }
}

// What a card says that the record cannot hold exactly is never dropped without a word; of
// several telephones, addresses or e-mail addresses the preferred one is placed; a year that
// means "no year" is not taken for a year.
TEST_F(Import, PreferredValuesAndEveryPartNotPlacedReported)
{
    // Of several values the lowest PREF wins and one without any comes last: 2 beats 3 and none,
    // so "b@x" is placed. TYPE=pref counts as preferred too. 31 February is no date, so Year stays
    // empty and the line is kept whole, while "19900131T1200" gives its date and is kept for its
    // time.
    const struct {
        const char* shape;
        QByteArray body;
        Field field;
        const char* value;
        // These are looked for among the card lines kept with the record. The cases for 1604 have
        // none to name: that year stands for "no year" in both forms, so Year stays empty.
        QStringList unplaced;
    } cases[] = {
        {"PREF=1 among cells",
         "TEL;TYPE=cell:1\r\nTEL;TYPE=cell;PREF=1:2\r\n",
         Field::HPN,
         "2",
         {"TEL;TYPE=cell: 1"}},
        {"the lowest PREF",
         "EMAIL;PREF=3:a@x\r\nEMAIL;PREF=2:b@x\r\nEMAIL:c@x\r\n",
         Field::Mail,
         "b@x",
         {"EMAIL: a@x", "EMAIL: c@x"}},
        {"TYPE=pref",
         "ADR:;;A;;;;\r\nADR;TYPE=home,pref:;;B;;;;\r\n",
         Field::Address,
         "B",
         {"ADR: ;;A;;;;"}},
        {"a text birthday",
         "BDAY;VALUE=text:circa 1800\r\n",
         Field::Year,
         "",
         {"BDAY: circa 1800"}},
        {"an impossible date", "BDAY:19900231\r\n", Field::Year, "", {"BDAY: 19900231"}},
        {"a date-time's time",
         "BDAY:19900131T1200\r\n",
         Field::Year,
         "1990",
         {"BDAY: 19900131T1200 (only part of it placed)"}},
        {"the organisation's units",
         "ORG:IBM;Accounting\r\n",
         Field::Company,
         "IBM",
         {"ORG: IBM;Accounting (only part of it placed)"}},
        {"a label beside other parts",
         "ADR;LABEL=\"Strandgaten 4, Bergen\":;;Strandgaten 4;Oslo;;;\r\n",
         Field::Address,
         "Strandgaten 4, Bergen",
         {"ADR: ;;Strandgaten 4;Oslo;;; (only part of it placed)"}},
        {"4.0 without a year", "BDAY:--0315\r\n", Field::Date, "15", {}},
        {"Apple's omitted year", "BDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\n", Field::Year, "", {}},
        {"CardBook's year 1604", "BDAY:16040315\r\n", Field::Year, "", {}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // Each card is named X, so in one shared group the second would already become "X (2)" and
        // not be found below.
        const QString group = QStringLiteral("Case%1").arg(++number);
        const auto report = Interchange::ImportVCard(
            paths,
            Write("case.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:X\r\n" + c.body + "END:VCARD\r\n"),
            group);
        const ContactRecord r = Record(QStringLiteral("X"), group);
        // Number fields are turned into text, so one column of expected values serves both kinds:
        // Date is compared as "15".
        EXPECT_EQ(Info(c.field).isNumber() ? QString::number(r.Number(c.field)) : r.Text(c.field),
                  QString::fromUtf8(c.value));
        ExpectKept(r, c.unplaced, report);
    }
}

TEST_F(Import, BadFilesAreRefusedWithAClearMessageAndChangeNothing)
{
    // With a record in the group, "changes nothing" can be checked against content and not just
    // against an absent file.
    SaveOld();
    const QByteArray before = dir.Read(QStringLiteral("MyID/Friends.dat"));
    const QStringList tree = dir.Tree();
    const QString big = dir.Path(QStringLiteral("big.vcf"));
    {
        // The inner block closes the file before the import opens it.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(2LL * 1024 * 1024 * 1024)); // sparse: 2 GB that take no room
    }
    const QByteArray good = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Good\r\nEND:VCARD\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"notes.vcf", "Just some notes\r\nabout people\r\n", "not a vCard file"},
        {"empty.vcf", "", "not a vCard file"},
        {"noname.vcf", good + "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL:1\r\nEND:VCARD\r\n",
         "card 2 (line 5) has no name"},
        {"cut.vcf", good + "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cut", "cut short"},
        // The first fault in the file is the one told, though the reader is ahead of the cards.
        {"both.vcf",
         good + "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL:1\r\nEND:VCARD\r\n" + good.repeated(600) +
             "BEGIN:VCARD\r\nFN:Cut",
         "card 2 (line 5) has no name"},
        // 2 GB of zeros: refused after its first 64 KB, not read whole.
        {"big.vcf", {}, "line 1 is longer than 64 kb: this is not a vcard file"},
    };
    for (const auto& c : cases) {
        // The big file is on the disk already; writing its case like the others would replace it
        // with an empty one.
        const QString path =
            QLatin1String(c.name) == QLatin1String("big.vcf") ? big : Write(c.name, c.bytes);
        try {
            Interchange::ImportVCard(paths, path, QStringLiteral("Friends"));
            ADD_FAILURE() << c.name << " was imported";
        } catch (const RolvikError& e) {
            // Compared without regard to case, since a message may start a sentence with a capital
            // where the table has small letters.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message), Qt::CaseInsensitive))
                << c.name << ": " << e.message().toStdString();
        }
        EXPECT_EQ(dir.Read(QStringLiteral("MyID/Friends.dat")), before) << c.name;
        QStringList now = dir.Tree();
        now.removeAll(QLatin1String(c.name));
        QStringList was = tree;
        was.removeAll(QLatin1String(c.name));
        // The folder collects the test files as the loop goes on, so each of them is taken out of
        // both lists. What remains must be the same as before the first import.
        for (const auto& other : cases)
            now.removeAll(QLatin1String(other.name)), was.removeAll(QLatin1String(other.name));
        EXPECT_EQ(now, was) << c.name << ": no photo or file left behind";
    }
}

// ---- From the window

TEST(InterchangeWindow, ImportFromTheMenuShowsTheReportAndSavesIt)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), Crlf("[Zed]\nName=Zed\n"));
    w.dir.Write(QStringLiteral("in.vcf"),
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nNOTE:hi\r\nEND:VCARD\r\n");
    w.Start();
    // The answers for the file dialogs are queued before the action is triggered, because the
    // dialogs come up and are answered inside trigger().
    w.fake.dialogs.opens.push_back(w.dir.Path(QStringLiteral("in.vcf")));
    w.fake.dialogs.saves.push_back(
        Dialogs::SaveChoice{w.dir.Path(QStringLiteral("report.txt")), 1});
    QString shown;
    // Has to exist before the action is triggered: the report is modal, so trigger() returns only
    // after this has answered it. The report is saved first and the dialog closed last.
    ModalAnswer<ImportReportDialog> answer([&](ImportReportDialog& d) {
        shown = d.Text();
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
        d.accept();
    });
    w.Find<QAction>("actImportVCard")->trigger();
    EXPECT_EQ(answer.Answered(), 1);
    // The window lists the records by name, so the imported one stands before Zed, who was there
    // first.
    EXPECT_EQ(w.Records(), QStringList({"Ann Lee", "Zed"}));
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("1 cards read into the group \"Friends\": 1 records.")));
    // The note has no field, so it stays with the record instead of being reported.
    EXPECT_FALSE(shown.contains(QStringLiteral("NOTE: hi")));
    // The note is stored as a whole card line behind a key of its own, hence the "=" before its
    // name.
    EXPECT_TRUE(w.dir.Read(QStringLiteral("MyID/Friends.dat")).contains("=NOTE:hi\r\n"));
    // The saved file holds the very text the dialog showed.
    EXPECT_EQ(QString::fromUtf8(w.dir.Read(QStringLiteral("report.txt"))), shown);
}

TEST(InterchangeWindow, GroupsAndViewerRowsExportAsVCardAndBirthdaysAsICalendar)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                Crlf("[Ann]\nName=Ann Lee\nMonth=0\nDate=31\nTag=x\n[Bo]\nName=Bo\n"));
    w.dir.Write(QStringLiteral("MyID/Work.dat"), Crlf("[Cy]\nName=Cy\nTag=x\n"));
    w.Start();
    // Makes a handler for the group dialog that ticks the named groups. The names are captured by
    // value, as the handler runs later, when the argument is gone.
    auto tick = [](QStringList groups) {
        return [groups](TfrmACM& d) {
            // "Export Birthdays to iCalendar" shows whole, and the buttons stay inside.
            EXPECT_GE(d.width(), WidthForTitle(d));
            const auto* cancel = d.findChild<QAbstractButton*>(QStringLiteral("Button2"));
            EXPECT_LE(cancel->geometry().right(), d.width() - 10);
            auto* list = d.findChild<QListWidget*>(QStringLiteral("List"));
            // Each item is set one way or the other, so the result does not depend on what the
            // dialog had ticked when it opened.
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(
                    groups.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
            QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("Button1")),
                              Qt::LeftButton);
        };
    };
    {
        // The inner scope ends this answer before the next export sets up its own for the same
        // kind of dialog.
        ModalAnswer<TfrmACM> groups(tick({"Friends", "Work"}));
        // The number is the file type chosen in the save dialog, counted from 1. For cards the
        // first is vCard 4.0 and the second 3.0.
        w.fake.dialogs.saves.push_back(
            Dialogs::SaveChoice{w.dir.Path(QStringLiteral("all.vcf")), 1});
        w.Find<QAction>("actExportVCard")->trigger();
        EXPECT_EQ(groups.Answered(), 1);
    }
    // Each finished export says so in the status bar, without a box.
    QStatusBar* status = w.frm->findChild<QStatusBar*>(QStringLiteral("SB"));
    // Ann and Bo from Friends and Cy from Work make three. The message names the file without its
    // folder.
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Saved 3 records to all.vcf"));
    const QByteArray all = w.dir.Read(QStringLiteral("all.vcf"));
    EXPECT_EQ(all.count("VERSION:4.0\r\n"), 3) << "the first type is vCard 4.0";
    EXPECT_EQ(all.count("BEGIN:VCARD"), 3);
    EXPECT_TRUE(all.contains("FN:Cy\r\n"));
    {
        ModalAnswer<TfrmACM> groups(tick({"Friends"}));
        w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{w.dir.Path(QStringLiteral("b.ics")), 1});
        w.fake.dialogs.inputs.push_back(QStringLiteral("7")); // a reminder a week before
        w.Find<QAction>("actExportICal")->trigger();
    }
    // Bo has no month and day, so of the two records in Friends only Ann has a birthday to export.
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Saved 1 birthday to b.ics"));
    const QByteArray ics = w.dir.Read(QStringLiteral("b.ics"));
    EXPECT_TRUE(ics.contains("BEGIN:VALARM\r\n") && ics.contains("TRIGGER:-P1W\r\n")) // 7 days
        << ics.toStdString();
    EXPECT_EQ(ics.count("BEGIN:VEVENT"), 1);
    EXPECT_TRUE(ics.contains("SUMMARY:Birthday: Ann Lee"));

    // The viewer: every record tagged "x", in the grid's order.
    w.Click("spd2");
    w.Click("rTag");
    // Ann and Cy have the tag and Bo has not, so the scan gives two rows from two groups. The text
    // has to be in place before the scan button is clicked.
    w.Edit("tag2")->setText(QStringLiteral("x"));
    w.Click("btnScan");
    // The second type of the save dialog is vCard 3.0.
    w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{w.dir.Path(QStringLiteral("rows.vcf")), 2});
    w.Click("btnVCard");
    const QByteArray rows = w.dir.Read(QStringLiteral("rows.vcf"));
    EXPECT_EQ(rows.count("BEGIN:VCARD"), 2);
    EXPECT_EQ(rows.count("VERSION:3.0\r\n"), 2);
    // Ann comes before Cy in the grid, and the file has to keep that order.
    EXPECT_LT(rows.indexOf("FN:Ann Lee"), rows.indexOf("FN:Cy"));
    EXPECT_EQ(w.fake.dialogs.shown.back().proposed, QStringLiteral("contacts.vcf"));
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Saved 2 records to rows.vcf"));
    w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{w.dir.Path(QStringLiteral("l.txt")), 3});
    w.Click("btnSLA");
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Saved 2 records to l.txt"));
    // The message has the bar to itself, then the readings come back.
    QLabel* memory = status->findChild<QLabel*>(QStringLiteral("SBPanel0"));
    // While a message is shown the readings are hidden, and clearing it by hand stands in for
    // waiting until it runs out.
    EXPECT_TRUE(memory->isHidden());
    status->clearMessage();
    EXPECT_FALSE(memory->isHidden());
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty());
}

} // namespace

// A large export and import run off the window's thread: the progress dialog offers Cancel, a
// cancelled export leaves no file and a cancelled import no change; finished, both are whole.
TEST(InterchangeWindow, LargeExportsAndImportsShowProgressAndACancelLeavesNoTrace)
{
    // Without a delay the progress dialog comes up even for work that is soon done. The setting is
    // not bound to this window, so the end of the test sets it to 400 for whatever runs next.
    BackgroundWork::SetProgressDelay(0);
    WindowFixture w;
    constexpr int kRecords = 20000;
    QByteArray group;
    // The running number in the name and the telephone makes each record different from the
    // others, so none of them can be taken for the same contact.
    for (int i = 0; i < kRecords; ++i)
        group += QStringLiteral("[Person %1]\r\nName=Person %1\r\nPN=+47 22 %2\r\n")
                     .arg(i)
                     .arg(i, 6, 10, QLatin1Char('0'))
                     .toUtf8();
    w.dir.Write(QStringLiteral("MyID/Big.dat"), group);
    w.Start();
    QStatusBar* status = w.frm->findChild<QStatusBar*>(QStringLiteral("SB"));
    // Big is the only group at this point, so it is the first item.
    const auto tickBig = [](TfrmACM& d) {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("List"));
        list->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    };
    // The progress dialog has a single push button, Cancel.
    const auto cancel = [](QProgressDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(), Qt::LeftButton);
    };
    const QString out = w.dir.Path(QStringLiteral("big.vcf"));
    // Each Cancel lands before its work ends, however fast the machine is.
    BackgroundWork::SetWorkAwaitsCancel(true);
    {
        ModalAnswer<TfrmACM> groups(tickBig);
        // Two dialogs follow each other inside one trigger(): first the choice of groups, then the
        // progress. Both answers must therefore be in place before it.
        ModalAnswer<QProgressDialog> progress(cancel);
        w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{out, 1});
        w.Find<QAction>("actExportVCard")->trigger();
        EXPECT_EQ(progress.Answered(), 1);
    }
    // Switched off again before the next export, which nobody cancels and which has to run to its
    // end.
    BackgroundWork::SetWorkAwaitsCancel(false);
    // The cancelled export must leave neither a part of the file nor an empty one under the chosen
    // name.
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Export cancelled: no file was written"));
    {
        ModalAnswer<TfrmACM> groups(tickBig);
        w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{out, 1});
        w.Find<QAction>("actExportVCard")->trigger();
    }
    // The same export to the same path, this time whole. Its file is also what the imports below
    // read.
    EXPECT_EQ(w.dir.Read(QStringLiteral("big.vcf")).count("BEGIN:VCARD"), kRecords);
    BackgroundWork::SetWorkAwaitsCancel(true);
    {
        ModalAnswer<TfrmACM> groups(tickBig);
        ModalAnswer<QProgressDialog> progress(cancel);
        w.fake.dialogs.saves.push_back(Dialogs::SaveChoice{w.dir.Path(QStringLiteral("b.ics")), 1});
        w.fake.dialogs.inputs.push_back(QString()); // no reminder
        w.Find<QAction>("actExportICal")->trigger();
        EXPECT_EQ(progress.Answered(), 1);
    }
    BackgroundWork::SetWorkAwaitsCancel(false);
    // The calendar export is cancelled in the same way and must leave no file either.
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("b.ics")));

    // Into a group of its own (one that has the contacts already would first ask about them).
    w.fake.dialogs.inputs.push_back(QStringLiteral("Copy"));
    w.Click("ctAdd");
    ASSERT_EQ(w.Group(), QStringLiteral("Copy"));
    // Taken after the new group was made and right before the import, so any difference afterwards
    // comes from the cancelled import.
    const QStringList tree = w.dir.Tree();
    const QByteArray copy = w.dir.Read(QStringLiteral("MyID/Copy.dat"));
    BackgroundWork::SetWorkAwaitsCancel(true);
    {
        ModalAnswer<QProgressDialog> progress(cancel);
        w.fake.dialogs.openMany.push_back({out});
        w.Find<QAction>("actImportVCard")->trigger();
        EXPECT_EQ(progress.Answered(), 1);
    }
    BackgroundWork::SetWorkAwaitsCancel(false);
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Copy.dat")), copy);
    // The group the cards came from is checked as well: the import must not touch groups other
    // than its target.
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Big.dat")), group);
    EXPECT_EQ(w.dir.Tree(), tree);
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Import cancelled: nothing was imported"));
    {
        // The same import without a cancel: it ends with the report, which has to be closed for
        // trigger() to return.
        ModalAnswer<ImportReportDialog> report([](ImportReportDialog& d) { d.accept(); });
        w.fake.dialogs.openMany.push_back({out});
        w.Find<QAction>("actImportVCard")->trigger();
        EXPECT_EQ(report.Answered(), 1);
    }
    // Every card became a record, and a leftover of the cancelled import would make the number
    // higher.
    EXPECT_EQ(w.Records().size(), kRecords);
    BackgroundWork::SetProgressDelay(400);
}

// A card that is a contact the group has already (its UID, or its name and an e-mail address or
// phone number) is merged into that record when the user says so, and the report says which.
TEST(InterchangeWindow, AnImportOffersToMergeContactsTheGroupHasAlready)
{
    // The same file is imported with both answers to the question, each time into a new window and
    // folder, so the second pass does not see the result of the first.
    for (const bool merge : {true, false}) {
        WindowFixture w;
        // John has a name and an e-mail address to be known by, Eva only a name. The card gives
        // John's address in capitals, so the match has to disregard case.
        w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                    Crlf("[John Doe]\nName=John Doe\nMail=john@doe.no\n[Eva]\nName=Eva\n"));
        w.dir.Write(QStringLiteral("in.vcf"),
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:John Doe\r\nEMAIL:JOHN@doe.no\r\n"
                    "TEL;TYPE=cell:+47 900 11 222\r\nNOTE:met in Bergen\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eva\r\nEMAIL:eva@x.no\r\nEND:VCARD\r\n");
        w.Start();
        // The answer to the question whether to merge; it has to be queued before the import asks.
        w.fake.dialogs.confirms.push_back(merge);
        w.fake.dialogs.openMany.push_back({w.dir.Path(QStringLiteral("in.vcf"))});
        QString text;
        ModalAnswer<ImportReportDialog> report([&text](ImportReportDialog& d) {
            text = d.Text();
            d.accept();
        });
        w.Find<QAction>("actImportVCard")->trigger();
        // Only John Doe is the same: Eva's card has nothing but a name in common with her.
        ASSERT_FALSE(w.fake.dialogs.shown.empty());
        // The number is that of the cards which match a record, one of the two in the file.
        EXPECT_TRUE(w.fake.dialogs.shown.back().text.startsWith(QStringLiteral("1 of these cards")))
            << w.fake.dialogs.shown.back().text.toStdString();
        const QByteArray file = w.dir.Read(QStringLiteral("MyID/Friends.dat"));
        if (merge) {
            // John's card went into his record, so there is no second John Doe. Eva's card is not
            // taken for the same contact and gets a number like any other taken name.
            EXPECT_EQ(w.Records(), (QStringList{"Eva", "Eva (2)", "John Doe"}));
            // Merging fills the mobile number John's record did not have and keeps the note as a
            // card line, as a plain import would.
            EXPECT_TRUE(file.contains("HPN=+47 900 11 222\r\n")) << file.toStdString();
            EXPECT_TRUE(file.contains("=NOTE:met in Bergen\r\n")) << file.toStdString();
            EXPECT_TRUE(
                text.contains(QStringLiteral("Card 1, \"John Doe\", merged into \"John Doe\"")))
                << text.toStdString();
        } else {
            // Without merging each card becomes a record of its own, with a number added because
            // both names are taken.
            EXPECT_EQ(w.Records(), (QStringList{"Eva", "Eva (2)", "John Doe", "John Doe (2)"}));
        }
    }
}
