// The lists the More Software and Contributor pages show. Every program, person and address
// here is made up; the addresses are on reserved example domains.
#include "rules/SupportLinks.h"

namespace
{

// One row of the table below. It holds only pointers to string literals, so the table owns no text
// and nothing has to be freed; QStrings are made when BuiltInPrograms runs.
struct Program {
    const char* name;
    const char* version;
    const char* description;
    // Goes out in decimal as the fourth field; the rows here use 2 to 5.
    int rating;
    // Ends the program's page address and, where shareLink is set, its share address too, so a
    // change here moves both. It is appended without any escaping, so it has to hold only
    // characters that may stand in an address as they are.
    const char* slug;
    // Decides whether the program's line has seven fields or six.
    bool shareLink;
};

// The order of the rows matters: a program's icon number is its position here, counted from 0. A
// row put in the middle raises the number of every row after it, so the icons have to be moved
// along with it.
const Program kPrograms[] = {
    {"Ambrel", "2015.11", "Keeps a diary of short notes, one page a day, in plain text files.", 4,
     "ambrel", true},
    {"Brissk", "2016.02", "Renames many files at once by patterns, dates and counters.", 5,
     "brissk", true},
    {"Corvane", "2014.08", "Shows which folders fill your disk, largest first.", 4, "corvane",
     false},
    {"Dayloom", "2016.05",
     "A calendar of birthdays, holidays and reminders that fits on a USB stick.", 5, "dayloom",
     true},
    {"Eskarn", "2013.12", "Counts down to the events you set and rings when they come.", 3,
     "eskarn", false},
    {"Fennimo Sketch & Paint", "2015.06",
     "A small paint program for quick sketches & notes on "
     "screenshots.",
     4, "fennimo", true},
    {"Glintwell", "2016.01",
     "Cuts large files into parts and joins them again, checking every byte.", 4, "glintwell",
     true},
    {"Hovra", "2014.03", "Keeps the last hundred things you copied, ready to paste again.", 3,
     "hovra", false},
    {"Iskelt", "2015.09", "Makes strong passwords offline and shows how long each would resist.", 4,
     "iskelt", true},
    {"Jorvath", "2012.10", "A screen ruler and colour picker for web designers.", 3, "jorvath",
     false},
    {"Kelvory", "2016.03", "Finds duplicate photos by their content, not their names.", 5,
     "kelvory", true},
    {"Lumbrix", "2014.11", "Reads web feeds and keeps the articles to read later.", 2, "lumbrix",
     false},
    {"Morrowkit", "2015.02", "Plans the tasks of tomorrow and carries over what was left today.", 4,
     "morrowkit", true},
    {"Nessary", "2013.05", "Converts units of length, weight, volume and currency.", 3, "nessary",
     false},
    {"Ottavell", "2015.12", "A portable recipe book with shopping lists.", 4, "ottavell", true},
    {"Pyrrin", "2014.06", "Watches a folder and copies every change to a backup drive.", 5,
     "pyrrin", true},
    {"Quillet", "2016.04", "Stores text snippets and types them where you press a hot key.", 4,
     "quillet", true},
    {"Rolvik", "2016.06", "A portable contact manager with photos, groups and birthdays.", 5,
     "rolvik", true},
    {"Sarnwick", "2013.09", "Keeps your household inventory with photos and receipts.", 3,
     "sarnwick", false},
    {"Tessaly", "2015.04", "Times how long you work on each project and writes weekly reports.", 4,
     "tessaly", true},
    {"Umbrin", "2014.01", "Dims the screen gently at night by the hour you choose.", 3, "umbrin",
     false},
    {"Vantry", "2012.05", "A library catalogue for the books, films and games you own.", 2,
     "vantry", false},
};

} // namespace

// Builds one tab-separated line per row of kPrograms, in table order: name, version, description,
// rating, page address, icon number and, for some, a share address. The lines are made anew on
// each call.
QStringList BuiltInPrograms()
{
    QStringList lines;
    int icon = 0;
    for (const Program& p : kPrograms) {
        const QString slug = QLatin1String(p.slug);
        // Name and description are decoded as UTF-8, so they may hold letters beyond ASCII;
        // version and slug are read as Latin-1 and have to stay plain ASCII. The icon number rises
        // for every row, whether or not it has a share address.
        QStringList fields = {QString::fromUtf8(p.name),
                              QLatin1String(p.version),
                              QString::fromUtf8(p.description),
                              QString::number(p.rating),
                              QStringLiteral("https://www.example.com/tandrel/") + slug,
                              QString::number(icon++)};
        // Programs without a share address leave the last field out, as hand-made lists do.
        if (p.shareLink)
            fields << QStringLiteral("https://short.example.com/") + slug;
        // The tab is the only thing that parts the fields and nothing escapes it, so no text in
        // the table may hold one. The third row, without a share address, gives six fields, the
        // last being icon number 2; the first gives seven, with icon number 0 in the sixth.
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines;
}

// Gives one line per contributor with six tab-separated fields: the name, four addresses and the
// contributions. Unlike the program lines, these are written out whole, so the tabs have to be
// counted by hand when a line is changed.
QStringList BuiltInContributors()
{
    // A "-" holds the place of an address that is absent, since a field's position alone tells
    // which address it is: the third line has "-" in its second and fourth fields. In the last
    // field "|" parts several contributions.
    return {
        QStringLiteral("Zoë Halvorsen\thttps://zoe.example.org\thttps://social.example.com/zoe.h\t"
                       "https://microblog.example.com/zoeh\t-\tNorwegian translation|Testing"),
        QStringLiteral("Matías Ferreyra\thttps://matias.example.net\t-\t"
                       "https://microblog.example.com/mferreyra\t-\tSpanish translation"),
        QStringLiteral("Aiko Tanabe\t-\thttps://social.example.com/aiko.tanabe\t-\t"
                       "https://plus.example.com/+AikoTanabe\tIcons of the navigation column"),
        QStringLiteral("Piotr Wąsowicz\thttps://piotr.example.org/blog\t-\t-\t-\t"
                       "Bug reports|Polish translation"),
        QStringLiteral(
            "Chidi Okonkwo-Baptiste\thttps://chidi.example.com\t"
            "https://social.example.com/chidi.ob\thttps://microblog.example.com/chidiob\t"
            "https://plus.example.com/+ChidiOB\tBirthday export ideas|Testing"),
        QStringLiteral("Ingrid Sæther\t-\t-\thttps://microblog.example.com/ingridsaether\t-\t"
                       "Proofreading of every text"),
        QStringLiteral("Hamid Rostami\thttps://hamid.example.net\t"
                       "https://social.example.com/hamid.rostami\t-\t-\tPersian translation"),
        QStringLiteral("Lena & Tom Fischer\thttps://fischer.example.org\t-\t-\t-\t"
                       "The contact list of the first version"),
    };
}
