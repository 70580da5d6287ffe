/*
 * Holds the fixed table that gives each book number its display name and its short spellings. The
 * number at the end of an alias array is the index of the BOOKS row that points to it, so a book's
 * name and aliases are found through one number. The data is constant, so threads can read it
 * without a lock. book_name checks its index, while direct indexing of BOOKS does not.
 */
#include "bible/books.h"

namespace vesperine {

namespace {

// Aliases per book, in table order; the parser tries them in this order.
constexpr std::string_view kAliases0[] = {"gen", "ge", "gn"};
// The display name is not always repeated among the aliases: "exodus" is missing here, while
// "ruth" and "job" stand in their own tables. Code that accepts full names therefore has to
// compare BookInfo::name as well.
constexpr std::string_view kAliases1[] = {"exo", "ex", "exod"};
constexpr std::string_view kAliases2[] = {"lev", "le", "lv"};
constexpr std::string_view kAliases3[] = {"num", "nu", "nm", "nb"};
constexpr std::string_view kAliases4[] = {"deut", "deu", "dt"};
constexpr std::string_view kAliases5[] = {"josh", "jos", "jsh"};
constexpr std::string_view kAliases6[] = {"judg", "jdg", "jg", "jdgs"};
constexpr std::string_view kAliases7[] = {"ruth", "rth", "ru"};
// The book's number is part of the alias, with no space behind it, so typed text such as "1 Sam"
// equals an entry only once it is lower-cased and its space removed. "isam" is the form with a
// Roman numeral; Samuel, Kings and Corinthians have one, the other numbered books do not.
constexpr std::string_view kAliases8[] = {"1sam", "1sa", "1sm", "isam", "1samuel"};
constexpr std::string_view kAliases9[] = {"2sam", "2sa", "2sm", "iisam", "2samuel"};
constexpr std::string_view kAliases10[] = {"1kgs", "1ki", "1kin", "ikings", "1kings"};
constexpr std::string_view kAliases11[] = {"2kgs", "2ki", "2kin", "iikings", "2kings"};
constexpr std::string_view kAliases12[] = {"1chr", "1ch", "1chron", "1chronicles"};
constexpr std::string_view kAliases13[] = {"2chr", "2ch", "2chron", "2chronicles"};
constexpr std::string_view kAliases14[] = {"ezra", "ezr"};
constexpr std::string_view kAliases15[] = {"neh", "ne"};
constexpr std::string_view kAliases16[] = {"esth", "est", "es"};
constexpr std::string_view kAliases17[] = {"job", "jb"};
constexpr std::string_view kAliases18[] = {"ps", "psa", "psalm", "pslm", "psm", "pss"};
constexpr std::string_view kAliases19[] = {"prov", "pro", "prv", "pr"};
constexpr std::string_view kAliases20[] = {"eccl", "ecc", "ec", "qoh"};
constexpr std::string_view kAliases21[] = {"song", "sos", "so", "canticles", "songofsongs", "sng"};
constexpr std::string_view kAliases22[] = {"isa", "is"};
constexpr std::string_view kAliases23[] = {"jer", "je", "jr"};
constexpr std::string_view kAliases24[] = {"lam", "la"};
// "eze" means Ezekiel and "ezr" means Ezra; the shorter "ez" would fit both and is listed for
// neither.
constexpr std::string_view kAliases25[] = {"ezek", "eze", "ezk"};
constexpr std::string_view kAliases26[] = {"dan", "da", "dn"};
constexpr std::string_view kAliases27[] = {"hos", "ho"};
constexpr std::string_view kAliases28[] = {"joel", "jl"};
constexpr std::string_view kAliases29[] = {"amos", "am"};
constexpr std::string_view kAliases30[] = {"obad", "ob"};
// "jon" is Jonah, while John has "joh" and "jhn". No alias stands in two tables, so an exact
// comparison finds at most one book; a new alias has to keep that true.
constexpr std::string_view kAliases31[] = {"jonah", "jnh", "jon"};
constexpr std::string_view kAliases32[] = {"mic", "mc"};
constexpr std::string_view kAliases33[] = {"nah", "na"};
constexpr std::string_view kAliases34[] = {"hab", "hb"};
constexpr std::string_view kAliases35[] = {"zeph", "zep", "zp"};
constexpr std::string_view kAliases36[] = {"hag", "hg"};
constexpr std::string_view kAliases37[] = {"zech", "zec", "zc"};
constexpr std::string_view kAliases38[] = {"mal", "ml"};
constexpr std::string_view kAliases39[] = {"matt", "mt", "mat"};
// "mar" is Mark, next to "mat" for Matthew and "mal" for Malachi; "ma" is left out because it
// would fit all three.
constexpr std::string_view kAliases40[] = {"mark", "mrk", "mar", "mk", "mr"};
constexpr std::string_view kAliases41[] = {"luke", "luk", "lk"};
constexpr std::string_view kAliases42[] = {"john", "joh", "jhn", "jn"};
constexpr std::string_view kAliases43[] = {"acts", "act", "ac"};
constexpr std::string_view kAliases44[] = {"rom", "ro", "rm"};
constexpr std::string_view kAliases45[] = {"1cor", "1co", "icor", "1corinthians"};
constexpr std::string_view kAliases46[] = {"2cor", "2co", "iicor", "2corinthians"};
constexpr std::string_view kAliases47[] = {"gal", "ga"};
constexpr std::string_view kAliases48[] = {"eph", "ephes"};
// "phil" is also the beginning of Philemon's "philem". Since this table comes first, a comparison
// by prefix would have to prefer the longer alias to tell the two apart.
constexpr std::string_view kAliases49[] = {"phil", "php", "pp"};
constexpr std::string_view kAliases50[] = {"col", "co"};
constexpr std::string_view kAliases51[] = {"1thess", "1th", "1thes", "1thessalonians"};
constexpr std::string_view kAliases52[] = {"2thess", "2th", "2thes", "2thessalonians"};
constexpr std::string_view kAliases53[] = {"1tim", "1ti", "1timothy"};
constexpr std::string_view kAliases54[] = {"2tim", "2ti", "2timothy"};
constexpr std::string_view kAliases55[] = {"titus", "tit", "ti"};
constexpr std::string_view kAliases56[] = {"philem", "phm", "pm"};
constexpr std::string_view kAliases57[] = {"heb"};
constexpr std::string_view kAliases58[] = {"jas", "jm", "jam"};
constexpr std::string_view kAliases59[] = {"1pet", "1pe", "1pt", "1peter"};
constexpr std::string_view kAliases60[] = {"2pet", "2pe", "2pt", "2peter"};
// The digit alone separates the letters from the Gospel: "1jn" is index 61, while "jn" is index
// 42.
constexpr std::string_view kAliases61[] = {"1john", "1jn", "1jo", "1jhn"};
constexpr std::string_view kAliases62[] = {"2john", "2jn", "2jo", "2jhn"};
constexpr std::string_view kAliases63[] = {"3john", "3jn", "3jo", "3jhn"};
// "jud" belongs to Jude although Judges begins with the same letters; Judges needs at least "judg"
// or one of its forms without the "u".
constexpr std::string_view kAliases64[] = {"jude", "jud", "jd"};
constexpr std::string_view kAliases65[] = {"rev", "re", "revelations", "apocalypse"};

}  // namespace

// Row order is the book number, so inserting or moving a row changes the meaning of numbers
// already held in verses. A missing row would still compile and leave an empty name and no aliases
// at the end; one too many would not compile. `constinit` guarantees that the table is ready
// before any dynamic initialization, so other static objects may read it. The spans refer to the
// arrays above, which live as long as the program.
constinit const std::array<BookInfo, kBookCount> BOOKS = {{
    BookInfo{"Genesis", kAliases0},
    BookInfo{"Exodus", kAliases1},
    BookInfo{"Leviticus", kAliases2},
    BookInfo{"Numbers", kAliases3},
    BookInfo{"Deuteronomy", kAliases4},
    BookInfo{"Joshua", kAliases5},
    BookInfo{"Judges", kAliases6},
    BookInfo{"Ruth", kAliases7},
    BookInfo{"1 Samuel", kAliases8},
    BookInfo{"2 Samuel", kAliases9},
    BookInfo{"1 Kings", kAliases10},
    BookInfo{"2 Kings", kAliases11},
    BookInfo{"1 Chronicles", kAliases12},
    BookInfo{"2 Chronicles", kAliases13},
    BookInfo{"Ezra", kAliases14},
    BookInfo{"Nehemiah", kAliases15},
    BookInfo{"Esther", kAliases16},
    BookInfo{"Job", kAliases17},
    BookInfo{"Psalms", kAliases18},
    BookInfo{"Proverbs", kAliases19},
    BookInfo{"Ecclesiastes", kAliases20},
    BookInfo{"Song of Solomon", kAliases21},
    BookInfo{"Isaiah", kAliases22},
    BookInfo{"Jeremiah", kAliases23},
    BookInfo{"Lamentations", kAliases24},
    BookInfo{"Ezekiel", kAliases25},
    BookInfo{"Daniel", kAliases26},
    BookInfo{"Hosea", kAliases27},
    BookInfo{"Joel", kAliases28},
    BookInfo{"Amos", kAliases29},
    BookInfo{"Obadiah", kAliases30},
    BookInfo{"Jonah", kAliases31},
    BookInfo{"Micah", kAliases32},
    BookInfo{"Nahum", kAliases33},
    BookInfo{"Habakkuk", kAliases34},
    BookInfo{"Zephaniah", kAliases35},
    BookInfo{"Haggai", kAliases36},
    BookInfo{"Zechariah", kAliases37},
    BookInfo{"Malachi", kAliases38},
    BookInfo{"Matthew", kAliases39},
    BookInfo{"Mark", kAliases40},
    BookInfo{"Luke", kAliases41},
    BookInfo{"John", kAliases42},
    BookInfo{"Acts", kAliases43},
    BookInfo{"Romans", kAliases44},
    BookInfo{"1 Corinthians", kAliases45},
    BookInfo{"2 Corinthians", kAliases46},
    BookInfo{"Galatians", kAliases47},
    BookInfo{"Ephesians", kAliases48},
    BookInfo{"Philippians", kAliases49},
    BookInfo{"Colossians", kAliases50},
    BookInfo{"1 Thessalonians", kAliases51},
    BookInfo{"2 Thessalonians", kAliases52},
    BookInfo{"1 Timothy", kAliases53},
    BookInfo{"2 Timothy", kAliases54},
    BookInfo{"Titus", kAliases55},
    BookInfo{"Philemon", kAliases56},
    BookInfo{"Hebrews", kAliases57},
    BookInfo{"James", kAliases58},
    BookInfo{"1 Peter", kAliases59},
    BookInfo{"2 Peter", kAliases60},
    BookInfo{"1 John", kAliases61},
    BookInfo{"2 John", kAliases62},
    BookInfo{"3 John", kAliases63},
    BookInfo{"Jude", kAliases64},
    BookInfo{"Revelation", kAliases65},
}};

// Index 65 gives "Revelation" and 66 gives "?". A negative number converted to size_t becomes very
// large and gives "?" too. The returned view points to a string literal, so it may be kept without
// copying.
std::string_view book_name(size_t book) {
  return book < BOOKS.size() ? BOOKS[book].name : std::string_view("?");
}

}  // namespace vesperine
