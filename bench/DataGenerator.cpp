/*
 * Builds contact-book text in memory and writes it out as a group file, with solid-colour JPEGs
 * for some contacts on request. WriteGroup takes the text from GroupFile, and both take record
 * names from RecordName, which is what ties a photo's file name to its section. Names follow from
 * the index alone, while a seeded random generator decides which optional keys a contact has and
 * what most values are. All draws of one group share that generator, so adding, removing or moving
 * a draw changes what the later contacts get for the same seed.
 */
#include "DataGenerator.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <array>

namespace
{

// Some names hold letters of more than one byte in UTF-8, so code that cuts them has to work on
// decoded text, as the NName value does.
const std::array<const char*, 40> kFirst = {
    "Ann",  "Bob",   "Carla",  "Dev",   "Erik",  "Fatima", "Greta",  "Hiro",  "Ines",  "Jon",
    "Kari", "Liam",  "Maya",   "Nils",  "Olga",  "Pedro",  "Qing",   "Rosa",  "Sven",  "Tara",
    "Umar", "Vera",  "Wei",    "Xenia", "Yusuf", "Zoë",    "Astrid", "Bjørn", "Chloé", "Dmitri",
    "Elif", "Farid", "Gunnar", "Helga", "Ivan",  "Jamal",  "Kenji",  "Leila", "Mateo", "Nora"};
const std::array<const char*, 40> kLast = {
    "Lee",    "Marsh",  "Diaz",     "Patel",  "Holm",     "Noor",    "Lind",     "Sato",
    "Costa",  "Berg",   "Nordmann", "Okafor", "Rossi",    "Schmidt", "Kowalski", "Haugen",
    "Müller", "García", "Nakamura", "Olsen",  "Andersen", "Dubois",  "Novak",    "Silva",
    "Yilmaz", "Kim",    "Nguyen",   "Larsen", "Fischer",  "Moreau",  "Eriksen",  "Bakker",
    "Horvat", "Petrov", "Jensen",   "Rahman", "Santos",   "Weber",   "Ito",      "Quinn"};
const std::array<const char*, 12> kStreets = {
    "Elm Street",  "Strandgaten", "Rue de la Paix", "Main Road",  "Kongens gate", "Baker Street",
    "Calle Mayor", "Hauptstraße", "Via Roma",       "Oak Avenue", "Sjøgata",      "Harbour Lane"};
const std::array<const char*, 12> kCities = {"Bergen",    "Oslo",   "Lyon",   "Leeds",
                                             "Trondheim", "London", "Madrid", "Berlin",
                                             "Rome",      "Boston", "Tromsø", "Dublin"};
const std::array<const char*, 10> kHobbies = {"chess",     "sailing", "hiking",   "photography",
                                              "cooking",   "running", "painting", "jazz piano",
                                              "gardening", "climbing"};
const std::array<const char*, 8> kJobs = {"Architect", "Nurse",      "Engineer", "Teacher",
                                          "Designer",  "Accountant", "Chef",     "Pilot"};
const std::array<const char*, 8> kCompanies = {"Fjord & Co",   "Northwind AS",  "Acme Ltd",
                                               "Globex",       "Initech",       "Umbrella Group",
                                               "Stark Marine", "Wayne Ventures"};
const std::array<const char*, 8> kFoods = {"Fish soup", "Tacos",   "Sushi",  "Lasagne",
                                           "Pho",       "Falafel", "Paella", "Pancakes"};
const std::array<const char*, 6> kDrinks = {"Coffee", "Green tea",   "Lemonade",
                                            "Cocoa",  "Mango lassi", "Water"};
const std::array<const char*, 10> kTags = {"friend",       "work",      "family",     "school",
                                           "sailing club", "neighbour", "chess club", "university",
                                           "gym",          "choir"};

template <size_t N> const char* Pick(QRandomGenerator& rng, const std::array<const char*, N>& a)
{
    // bounded() leaves out its upper limit, so the index runs from 0 to N - 1: the 12 cities are
    // reached by 0 to 11.
    return a[rng.bounded(quint32(N))];
}

} // namespace

namespace BenchData
{

// First names change with each contact and last names after every 40: contact 41 gets first name 1
// and last name 41 / 40 = 1, so "Bob Marsh 41". The pairs repeat after 1,600 contacts, and the
// number at the end keeps the names distinct. i must not be negative.
QString RecordName(int i)
{
    return QString::fromUtf8(kFirst[size_t(i) % kFirst.size()]) + QLatin1Char(' ') +
           QString::fromUtf8(kLast[size_t(i / int(kFirst.size())) % kLast.size()]) +
           QStringLiteral(" %1").arg(i);
}

// Appends one section per contact to a single buffer: a header, seven keys that each contact gets,
// and a drawn choice of 20 optional ones. Zero contacts give an empty array.
QByteArray GroupFile(int contacts, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out;
    // Room for 600 bytes a contact, a little above the usual size, saves the growing buffer from
    // being moved again and again.
    out.reserve(qsizetype(contacts) * 600);
    auto line = [&out](const char* key, const QByteArray& value) {
        out += key;
        out += '=';
        out += value;
        out += "\r\n";
    };
    for (int i = 0; i < contacts; ++i) {
        const QByteArray name = RecordName(i).toUtf8();
        // The same index arithmetic as in RecordName, so the Name value is the section name
        // without its number: section "Bob Marsh 41" holds "Bob Marsh".
        const QByteArray first = QByteArray(kFirst[size_t(i) % kFirst.size()]);
        const QByteArray last = QByteArray(kLast[size_t(i / int(kFirst.size())) % kLast.size()]);
        out += '[' + name + "]\r\n";
        line("Gen", QByteArray::number(rng.bounded(3)));
        line("Name", first + ' ' + last);
        // 8 to 20 of the optional keys, always in the editor's order.
        const int extra = 12 + int(rng.bounded(9)); // 19 to 27 keys in all
        int optional[20];
        for (int k = 0; k < 20; ++k)
            optional[k] = k;
        // Shuffles the key numbers 0 to 19 from the end, swapping each place with one at or before
        // it, so that the first `extra` entries are a random choice without repeats.
        for (int k = 19; k > 0; --k)
            std::swap(optional[k], optional[rng.bounded(k + 1)]);
        // has() does a binary search, which needs the chosen part in order. The entries after it
        // are the keys left out.
        std::sort(optional, optional + extra);
        auto has = [&](int key) { return std::binary_search(optional, optional + extra, key); };
        if (has(0))
            // Three letters, not three bytes: a cut inside a letter is not valid UTF-8.
            line("NName", QString::fromUtf8(first).left(3).toUtf8() + "y");
        if (has(1))
            line("BP", QByteArray(Pick(rng, kCities)) + " University Hospital");
        if (has(2))
            line("Year", QByteArray::number(1940 + rng.bounded(70)));
        // Month runs from 0 to 12 and Date from 0 to 31, so some contacts carry a zero in either.
        line("Month", QByteArray::number(rng.bounded(13)));
        line("Date", QByteArray::number(rng.bounded(32)));
        line("BG", QByteArray::number(rng.bounded(5)));
        line("Height", QByteArray::number(150 + rng.bounded(50)));
        line("Weight", QByteArray::number(45 + rng.bounded(60)));
        if (has(3))
            line("Occupation", Pick(rng, kJobs));
        if (has(4))
            line("Company",
                 QByteArray(Pick(rng, kCompanies)) + ", " + Pick(rng, kCities) + " office");
        if (has(5))
            line("PN", "+47 55 " + QByteArray::number(10 + rng.bounded(89)) + ' ' +
                           QByteArray::number(100 + rng.bounded(899)));
        if (has(6))
            line("HPN", "+47 9" + QByteArray::number(10 + rng.bounded(89)) + ' ' +
                            QByteArray::number(10000 + rng.bounded(89999)));
        if (has(7))
            line("Fax", "+47 55 " + QByteArray::number(100000 + rng.bounded(899999)));
        // The sum lies between 0x20000000 and 0x2FFFFFFE, so the text is eight hexadecimal digits
        // starting with 2.
        if (has(8))
            line("BBPIN", QByteArray::number(0x20000000u + rng.bounded(0x0FFFFFFFu), 16).toUpper());
        if (has(9))
            line("Address", QByteArray::number(1 + rng.bounded(200)) + ' ' + Pick(rng, kStreets) +
                                ", " + QByteArray::number(1000 + rng.bounded(8999)) + ' ' +
                                Pick(rng, kCities) + ", Norway");
        if (has(10))
            line("Mail", first.toLower() + '.' + last.toLower() + "@example.com");
        if (has(11))
            line("Web", "https://www." + last.toLower() + "-" + QByteArray::number(i) +
                            ".example.org/about/" + first.toLower());
        if (has(12))
            line("FB", first.toLower() + '.' + last.toLower() + QByteArray::number(i));
        if (has(13))
            line("TWT", '@' + first.toLower() + QByteArray::number(i));
        if (has(14))
            line("Instagram", first.toLower() + '_' + last.toLower());
        if (has(15))
            line("Hobby", QByteArray(Pick(rng, kHobbies)) + ", " + Pick(rng, kHobbies) + ", " +
                              Pick(rng, kHobbies));
        if (has(16))
            line("Ambition", "Visit every national park near " + QByteArray(Pick(rng, kCities)) +
                                 " and learn to sail around " + Pick(rng, kCities));
        if (has(17))
            line("FFood", Pick(rng, kFoods));
        if (has(18))
            line("FDrink", Pick(rng, kDrinks));
        // A few lines of Windows-1252 text, as files of old versions hold, under a key that says
        // so; every other line is valid UTF-8.
        if (i % 50 == 7)
            line("Note-cp1252", "Cr\xE8"
                                "me br\xFB"
                                "l\xE9"
                                "e");
        if (has(19))
            line("Tag",
                 QByteArray(Pick(rng, kTags)) + ',' + Pick(rng, kTags) + ',' + Pick(rng, kTags));
    }
    return out;
}

// Returns the path of the .dat file. appDir must end in a slash, since the folder names are
// appended to it directly; an existing group file of that name is replaced.
QString WriteGroup(const QString& appDir, const QString& group, int contacts, int photos)
{
    QDir().mkpath(appDir + QStringLiteral("MyID"));
    const QString path = appDir + QStringLiteral("MyID/") + group + QStringLiteral(".dat");
    QFile file(path);
    // qFatal ends the program, so no benchmark runs on a book that could not be written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(GroupFile(contacts));
    file.close();
    if (photos > 0) {
        const QString folder = appDir + QStringLiteral("Photos/") + group;
        QDir().mkpath(folder);
        QImage image(160, 160, QImage::Format_RGB32);
        // Whole-number division sets the spacing: 10,000 contacts with 1,000 photos give every
        // tenth contact. A remainder yields more photos than asked (100 and 30 give step 3 and 34
        // photos), and the lower limit of 1 keeps the loop moving when photos exceed contacts.
        const int step = qMax(1, contacts / photos);
        for (int i = 0; i < contacts; i += step) {
            // The remainder keeps the hue within 0 to 359.
            image.fill(QColor::fromHsv(i % 360, 120, 200));
            image.save(folder + QLatin1Char('/') + RecordName(i) + QStringLiteral(".jpg"), "JPG",
                       80);
        }
    }
    return path;
}

} // namespace BenchData
