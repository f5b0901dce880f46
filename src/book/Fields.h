#pragma once

// The one description of a record's 27 keys: how each is stored, what it is called in every
// place that shows it, and which card property carries it. Every other table of the keys (the
// editor's rows, the preview card, the search's labels, the viewer's columns and tags, the CSV
// header, the category filter, the card mapping) is derived from here, and the checks at the
// end fail the build when a place and the keys disagree. CONTRIBUTING.md says how to add one.

#include <QLatin1StringView>

#include <array>
#include <cstddef>
#include <iterator>

// The keys of a contact record, in the order a new section lists them.
enum class Field {
    Gen,
    Name,
    NName,
    BP,
    Year,
    Month,
    Date,
    BG,
    Height,
    Weight,
    Occupation,
    Company,
    PN,
    HPN,
    Fax,
    BBPIN,
    Address,
    Mail,
    Web,
    FB,
    TWT,
    Instagram,
    Hobby,
    Ambition,
    FFood,
    FDrink,
    Tag,
};

// A number is stored as an integer and always written; a text is deleted when empty.
enum class FieldKind { Text, Number };

// "[Unknown]" items of the pick lists, and the day that means no day.
inline constexpr int kGenUnknown = 2;
inline constexpr int kMonthUnknown = 12;
inline constexpr int kBloodUnknown = 4;

// The editor's caption of a key (with its accelerator) and the object names of the caption and
// its input, which the original program's users and tests address.
struct EditorCaption {
    const char* label = nullptr;
    const char* text = nullptr;
    const char* input = nullptr;
    const char* button = nullptr; // the button that opens what the input holds, and its caption
    const char* buttonText = nullptr;
};

// A line of the preview card: its label and the tabs that align its colon.
struct PreviewCaption {
    const char* text = nullptr;
    int tabs = 0;
};

// The standard card property that holds a key, and the TYPE that tells it from its siblings.
struct CardProperty {
    const char* name = nullptr;
    const char* type = nullptr;
};

struct FieldEntry {
    Field field;
    QLatin1StringView key;
    FieldKind kind = FieldKind::Text;
    int numberDefault = 0;
    bool phone = false; // found by its digits alone too
    EditorCaption editor;
    PreviewCaption preview;
    const char* search = nullptr; // beside a search result; none for numbers
    CardProperty card;            // none where only Rolvik's own property holds it
    const char* own = nullptr;    // Rolvik's own property, where no standard one holds the key
    constexpr bool isNumber() const { return kind == FieldKind::Number; }
};

// What a cell shows of its record: a field's text, a pick list's item for a field's number, the
// day's number, the sign of the birthday, or where the record is.
enum class CellKind { Group, RecordName, Text, Gender, Month, Day, Zodiac, Blood };
struct CellSource {
    CellKind kind;
    Field field; // the field read, for Text, Gender, Month, Day and Blood
};

// The category filter's list: "(E)" matches the start of the value, "(R)" anywhere in it; a
// pick chooses one item of the key's list, the sign one of the twelve.
enum class CategoryRule { All, Pick, Sign, BeginsWith, Contains };
struct CategoryEntry {
    const char* caption;
    CategoryRule rule;
    Field field; // unused for All and Sign
};

// The viewer's grid, which the list writers and the CSV export share: its caption and width
// there ("Ocupation" and "Hoby" as the original program spells them), and the CSV header.
struct ColumnEntry {
    CellSource source;
    const char* viewer;
    int width;
    const char* csv;
    bool csvQuoted; // a telephone number is always quoted, so a spreadsheet keeps it text
};

namespace FieldCatalogue
{

using namespace Qt::StringLiterals;
using F = Field;
using K = FieldKind;

// Every member left out has its default (GCC warns of that even for named members).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
inline constexpr FieldEntry kEntries[] = {
    {.field = F::Gen,
     .key = "Gen"_L1,
     .kind = K::Number,
     .numberDefault = kGenUnknown,
     .editor = {"Label1", "&Gender", "Gen"},
     .preview = {"Gender ", 3},
     .card = {"GENDER"}},
    {.field = F::Name,
     .key = "Name"_L1,
     .editor = {"Label2", "&Name", "Name"},
     .preview = {"Name ", 3},
     .search = "Name",
     .card = {"FN"}},
    {.field = F::NName,
     .key = "NName"_L1,
     .editor = {"Label3", "Nic&k Name", "NName"},
     .preview = {"Nick Name ", 2},
     .search = "Nick Name",
     .card = {"NICKNAME"}},
    {.field = F::BP,
     .key = "BP"_L1,
     .editor = {"Label4", "&Birth Place && Birth Date", "BP"},
     .preview = {"&Birth Place && Birth Date", 1},
     .search = "Birth Place",
     .own = "X-ROLVIK-BIRTHPLACE"},
    {.field = F::Year,
     .key = "Year"_L1,
     .editor = {nullptr, "Year", "Year"},
     .search = "Year",
     .card = {"BDAY"}},
    {.field = F::Month,
     .key = "Month"_L1,
     .kind = K::Number,
     .numberDefault = kMonthUnknown,
     .editor = {nullptr, "Month", "Month"},
     .card = {"BDAY"}},
    {.field = F::Date,
     .key = "Date"_L1,
     .kind = K::Number,
     .editor = {nullptr, "Date", "Date"},
     .card = {"BDAY"}},
    {.field = F::BG,
     .key = "BG"_L1,
     .kind = K::Number,
     .numberDefault = kBloodUnknown,
     .editor = {"Label11", "Bl&ood Group", "BG"},
     .preview = {"Blood Group ", 2},
     .card = {"X-ROLVIK-BLOODGROUP"}},
    {.field = F::Height,
     .key = "Height"_L1,
     .kind = K::Number,
     .editor = {"lblHeight", "&Height", "spnHeight"},
     .preview = {"Height ", 3},
     .card = {"X-ROLVIK-HEIGHT"}},
    {.field = F::Weight,
     .key = "Weight"_L1,
     .kind = K::Number,
     .editor = {"lblWeight", "&Weight", "spnWeight"},
     .preview = {"Weight ", 3},
     .card = {"X-ROLVIK-WEIGHT"}},
    {.field = F::Occupation,
     .key = "Occupation"_L1,
     .editor = {"Label22", "O&ccupation", "txtOccupation"},
     .preview = {"Occupation ", 2},
     .search = "Occupation",
     .card = {"TITLE"}},
    {.field = F::Company,
     .key = "Company"_L1,
     .editor = {"Label53", "Comp&any", "txtCompany"},
     .preview = {"Company ", 2},
     .search = "Company",
     .card = {"ORG"}},
    {.field = F::PN,
     .key = "PN"_L1,
     .phone = true,
     .editor = {"Label8", "&Phone", "PN"},
     .preview = {"Phone  ", 3},
     .search = "Phone",
     .card = {"TEL", "voice"}},
    {.field = F::HPN,
     .key = "HPN"_L1,
     .phone = true,
     .editor = {"Label9", "&Mobile", "HPN"},
     .preview = {"Mobile Phone ", 2},
     .search = "Mobile",
     .card = {"TEL", "cell"}},
    {.field = F::Fax,
     .key = "Fax"_L1,
     .phone = true,
     .editor = {"Label30", "Fax", "Fax"},
     .preview = {"Fax ", 3},
     .search = "Fax",
     .card = {"TEL", "fax"}},
    {.field = F::BBPIN,
     .key = "BBPIN"_L1,
     .editor = {"Label24", "BB PIN", "BBPin"},
     .preview = {"BB PIN ", 3},
     .search = "BB PIN",
     .own = "X-ROLVIK-BBPIN"},
    {.field = F::Address,
     .key = "Address"_L1,
     .editor = {"Label10", "A&ddress", "Address"},
     .preview = {"Address ", 3},
     .search = "Address",
     .card = {"ADR"}},
    {.field = F::Mail,
     .key = "Mail"_L1,
     .editor = {"Label12", "E-Mai&l", "Mail", "btnSendMsg", "Send Msg"},
     .preview = {"E-Mail ", 3},
     .search = "E-Mail",
     .card = {"EMAIL"}},
    {.field = F::Web,
     .key = "Web"_L1,
     .editor = {"Label31", "Website", "Web", "Button5", "Go"},
     .preview = {"Website ", 3},
     .search = "Website",
     .card = {"URL"}},
    {.field = F::FB,
     .key = "FB"_L1,
     .editor = {"Label26", "Facebook", "FB", "Button6", "Go"},
     .preview = {"Facebook ", 2},
     .search = "Facebook",
     .card = {"X-SOCIALPROFILE", "facebook"}},
    {.field = F::TWT,
     .key = "TWT"_L1,
     .editor = {"Label27", "Twitter", "TWT", "Button7", "Go"},
     .preview = {"Twitter ", 3},
     .search = "Twitter",
     .card = {"X-SOCIALPROFILE", "twitter"}},
    {.field = F::Instagram,
     .key = "Instagram"_L1,
     .editor = {"Label13", "Instagram", "Insta", "Button9", "Go"},
     .preview = {"Instagram ", 2},
     .search = "Instagram",
     .card = {"X-SOCIALPROFILE", "instagram"}},
    {.field = F::Hobby,
     .key = "Hobby"_L1,
     .editor = {"LH", "Hobb&y", "Hobby"},
     .preview = {"Hobby ", 3},
     .search = "Hobby",
     .own = "X-ROLVIK-HOBBY"},
    {.field = F::Ambition,
     .key = "Ambition"_L1,
     .editor = {"Label17", "Amb&ition", "Ambition"},
     .preview = {"Ambition ", 2},
     .search = "Ambition",
     .own = "X-ROLVIK-AMBITION"},
    {.field = F::FFood,
     .key = "FFood"_L1,
     .editor = {"Label14", "Favorite &Food", "FFood"},
     .preview = {"Favorite Food ", 2},
     .search = "Favorite Food",
     .own = "X-ROLVIK-FAVOURITE-FOOD"},
    {.field = F::FDrink,
     .key = "FDrink"_L1,
     .editor = {"Label15", "Fa&vorite Drink", "FDrink"},
     .preview = {"Favorite Drink ", 2},
     .search = "Favorite Drink",
     .own = "X-ROLVIK-FAVOURITE-DRINK"},
    {.field = F::Tag,
     .key = "Tag"_L1,
     .editor = {"Label28", "Tag", "txtTag"},
     .preview = {"Tag ", 3},
     .search = "Tag",
     .card = {"CATEGORIES"}},
};
#pragma GCC diagnostic pop

// --- the places that show the keys in an order of their own ----------------------------------

// The editor's text rows under the blood group, top to bottom (the photo stands beside those
// from Address to E-Mail). Name and Nick Name stand above the birth row.
inline constexpr Field kEditorTopRows[] = {F::Name, F::NName};
inline constexpr Field kEditorRows[] = {
    F::Address, F::Company,  F::Occupation, F::PN,     F::HPN, F::Fax,
    F::BBPIN,   F::Mail,     F::Web,        F::FB,     F::TWT, F::Instagram,
    F::Hobby,   F::Ambition, F::FFood,      F::FDrink, F::Tag};
inline constexpr Field kEditorPhotoRowsEnd = F::Mail;

// The preview card's lines of one typed field each, after the birth line and the numbers.
inline constexpr Field kPreviewTyped[] = {
    F::Company, F::Occupation, F::PN,    F::HPN,    F::Fax, F::BBPIN,
    F::Address, F::Mail,       F::Web,   F::FB,     F::TWT, F::Instagram,
    F::Hobby,   F::Ambition,   F::FFood, F::FDrink, F::Tag};

using C = CellKind;
inline constexpr ColumnEntry kColumns[] = {
    {{C::Group, F::Name}, "Group", 87, "Group", false},
    {{C::RecordName, F::Name}, "Record Name", 100, "Record Name", false},
    {{C::Gender, F::Gen}, "Gender", 50, "Gender", false},
    {{C::Text, F::Name}, "Name", 150, "Name", false},
    {{C::Text, F::NName}, "Nick Name", 75, "Nick Name", false},
    {{C::Text, F::BP}, "Birth Place", 75, "Birth Place", false},
    {{C::Text, F::Year}, "B. Year", 50, "Birth Year", false},
    {{C::Month, F::Month}, "B. Month", 75, "Birth Month", false},
    {{C::Day, F::Date}, "B. Date", 50, "Birth Date", false},
    {{C::Zodiac, F::Date}, "Zodiac", 75, "Zodiac", false},
    {{C::Blood, F::BG}, "Blood Group", 75, "Blood Group", false},
    {{C::Text, F::Occupation}, "Ocupation", 100, "Occupation", false},
    {{C::Text, F::PN}, "Phone", 100, "Phone", true},
    {{C::Text, F::HPN}, "Mobile", 120, "Mobile", true},
    {{C::Text, F::Fax}, "Fax", 80, "Fax", true},
    {{C::Text, F::BBPIN}, "BB PIN", 80, "BB PIN", false},
    {{C::Text, F::Address}, "Address", 100, "Address", false},
    {{C::Text, F::Mail}, "E-Mail", 100, "E-Mail", false},
    {{C::Text, F::Web}, "Website", 100, "Website", false},
    {{C::Text, F::FB}, "Facebook", 80, "Facebook", false},
    {{C::Text, F::TWT}, "Twitter", 80, "Twitter", false},
    {{C::Text, F::Instagram}, "Instagram", 80, "Instagram", false},
    {{C::Text, F::Hobby}, "Hoby", 75, "Hobby", false},
    {{C::Text, F::Ambition}, "Ambition", 75, "Ambition", false},
    {{C::Text, F::FFood}, "Favorite Food", 100, "Favorite Food", false},
    {{C::Text, F::FDrink}, "Favorite Drink", 100, "Favorite Drink", false},
    {{C::Text, F::Tag}, "Tag", 80, "Tag", false},
};

// The values a record carries as tags without typing them, in their order.
inline constexpr CellSource kBuiltInTags[] = {
    {C::Gender, F::Gen},      {C::Text, F::NName},    {C::Text, F::BP},     {C::Text, F::Year},
    {C::Month, F::Month},     {C::Day, F::Date},      {C::Zodiac, F::Date}, {C::Blood, F::BG},
    {C::Text, F::Occupation}, {C::Text, F::Company},  {C::Text, F::PN},     {C::Text, F::HPN},
    {C::Text, F::Fax},        {C::Text, F::BBPIN},    {C::Text, F::Mail},   {C::Text, F::FFood},
    {C::Text, F::FDrink},     {C::Text, F::Hobby},    {C::Text, F::TWT},    {C::Text, F::FB},
    {C::Text, F::Instagram},  {C::Text, F::Ambition},
};

using R = CategoryRule;
inline constexpr CategoryEntry kCategories[] = {
    {"[ Show All ]", R::All, F::Name},
    {"Gender", R::Pick, F::Gen},
    {"Name (E)", R::BeginsWith, F::Name},
    {"Nick Name (E)", R::BeginsWith, F::NName},
    {"Birth Place (E)", R::BeginsWith, F::BP},
    {"Birth Year (E)", R::BeginsWith, F::Year},
    {"Birth Month", R::Pick, F::Month},
    {"Birth Date", R::Pick, F::Date},
    {"Zodiac", R::Sign, F::Date},
    {"Blood Group", R::Pick, F::BG},
    {"Phone Number (R)", R::Contains, F::PN},
    {"HP Number (R)", R::Contains, F::HPN},
    {"Address (R)", R::Contains, F::Address},
    {"E-Mail (R)", R::Contains, F::Mail},
    {"Website (R)", R::Contains, F::Web},
    {"Hobby (R)", R::Contains, F::Hobby},
    {"Ambition (R)", R::Contains, F::Ambition},
    {"Favorite Food (R)", R::Contains, F::FFood},
    {"Favorite Drink (R)", R::Contains, F::FDrink},
};

// --- checks ---------------------------------------------------------------------------------

constexpr bool InFieldOrder()
{
    for (size_t i = 0; i < std::size(kEntries); ++i)
        if (kEntries[i].field != Field(i))
            return false;
    return true;
}

template <size_t N> constexpr bool EachOnce(const Field (&fields)[N])
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (fields[i] == fields[j])
                return false;
    return true;
}

// Every text the editor edits in a row of its own has one, and nothing else does.
constexpr bool EditorRowsAreTexts()
{
    for (const Field f : kEditorRows)
        if (kEntries[size_t(f)].kind != K::Text || !kEntries[size_t(f)].editor.label)
            return false;
    return true;
}

template <size_t N>
constexpr bool AllShownIn(const Field (&fields)[N], bool (*shown)(const FieldEntry&))
{
    for (const Field f : fields)
        if (!shown(kEntries[size_t(f)]))
            return false;
    return true;
}

constexpr bool ColumnsReadTheirKind()
{
    for (const ColumnEntry& c : kColumns) {
        const bool number = kEntries[size_t(c.source.field)].kind == K::Number;
        const bool wantsNumber =
            c.source.kind != C::Text && c.source.kind != C::Group && c.source.kind != C::RecordName;
        if (number != wantsNumber)
            return false;
    }
    return true;
}

constexpr bool CategoriesReadTheirKind()
{
    for (const CategoryEntry& c : kCategories) {
        const bool number = kEntries[size_t(c.field)].kind == K::Number;
        if ((c.rule == R::Pick && !number) ||
            ((c.rule == R::BeginsWith || c.rule == R::Contains) && number))
            return false;
    }
    return true;
}

// The texts the search can find are exactly the texts it can name.
constexpr bool SearchNamesEveryText()
{
    for (const FieldEntry& e : kEntries)
        if ((e.kind == K::Text) != (e.search != nullptr))
            return false;
    return true;
}

static_assert(InFieldOrder() && Field(std::size(kEntries) - 1) == Field::Tag,
              "one entry per key, in key order");
static_assert(EachOnce(kEditorTopRows) && EachOnce(kEditorRows) && EachOnce(kPreviewTyped));
static_assert(EditorRowsAreTexts());
static_assert(AllShownIn(kPreviewTyped,
                         [](const FieldEntry& e) { return e.preview.text != nullptr; }));
static_assert(ColumnsReadTheirKind() && CategoriesReadTheirKind() && SearchNamesEveryText());

// The column that shows a field's text; -1 for none.
constexpr int ColumnOf(Field field)
{
    for (size_t i = 0; i < std::size(kColumns); ++i)
        if (kColumns[i].source.kind == C::Text && kColumns[i].source.field == field)
            return int(i);
    return -1;
}

} // namespace FieldCatalogue

inline constexpr int kFieldCount = int(std::size(FieldCatalogue::kEntries));
inline constexpr int kViewerColumnCount = int(std::size(FieldCatalogue::kColumns));
inline constexpr int kBuiltInTagCount = int(std::size(FieldCatalogue::kBuiltInTags));

inline constexpr const FieldEntry& Info(Field f)
{
    return FieldCatalogue::kEntries[static_cast<size_t>(f)];
}
