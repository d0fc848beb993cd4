// The exception and error registry.
#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <cstdio>

#include "zor_base_exception.h"
#include "zor_test_exceptions.h"

using zor::base::Exception;

namespace {

// The expected registry, kept apart from the registry itself so that tests may alter that one.
// ExceptionCodeTest picks rows by index, from 0 (ERR_OUT_OF_BOUNDS) to 13, so adding a row also
// means widening its range.
const QList<QPair<QString, QString>>& baseTable()
{
    static const QList<QPair<QString, QString>> table = {
        {"ERR_OUT_OF_BOUNDS", "Array Out Of Bounds"},
        {"ERR_FILE_OPEN_FAILED", "Failed To Open File"},
        {"ERR_FILE_CLOSE_FAILED", "Failed To Close File"},
        {"ERR_FILE_WRITE_FAILED", "Failed To Write to File"},
        {"ERR_UNKNOWN_FILE_FORMAT", "Unknown File Format"},
        {"ERR_CORRUPT_FILE_FORMAT", "Corrupt File Format"},
        {"ERR_NOT_A_NUMBER", "Not a Number"},
        {"ERR_NAME_CONFLICT", "Name Conflict"},
        {"ERR_NAME_UNKNOWN", "Name Unknown"},
        {"ERR_FUNCTION_UNKNOWN", "Function Unknown"},
        {"ERR_FUNCTION_MISMATCH", "Function Mismatch"},
        {"ERR_TYPE_MISMATCH", "Type Mismatch"},
        {"ERROR", "Generic Error"},
        {"", "Unknown Exception"},
    };
    return table;
}

// True when the registry holds exactly the 14 base entries.
bool holdsExactlyBaseTable()
{
    // The loop below finds missing or changed entries only; the size check is what catches extra
    // ones.
    if (Exception::sExceptionTypes.size() != baseTable().size())
        return false;
    // constFind() leaves the table alone, whereas operator[] would insert a missing code and so
    // change what is being checked.
    for (const auto& row : baseTable()) {
        auto it = Exception::sExceptionTypes.constFind(row.first);
        if (it == Exception::sExceptionTypes.constEnd() || it.value() != row.second)
            return false;
    }
    // Equal sizes and every expected row present leave no room for a foreign entry.
    return true;
}

// A derived class of "another library", built the way the space and event libraries build theirs.
class OtherException : public Exception
{
public:
    // The base constructor runs first and registers the base codes. This body then adds its own
    // codes on first use and sets mType anew, because the base looked the code up before they were
    // there. An unknown code ends with the fallback entry's text instead of the base's "Custom
    // Exception: ..." text.
    OtherException(QString code, QString message, QString file, QString function, int line)
        : Exception(code, message, file, function, line)
    {
        // This is the class's own flag, which hides the base's flag of the same name. The base
        // flag is already set at this point, so testing that one would skip the registration.
        if (!sExceptionTypesInitialized)
            initExceptionTypes();
        const QHash<QString, QString>& table = sExceptionTypes;
        mType = table.contains(code) ? table.value(code) : table.value(QString());
    }
    // Writes into the table shared with the base class, so from then on a plain Exception resolves
    // ERR_OTHER_THING too.
    static void initExceptionTypes()
    {
        sExceptionTypes["ERR_OTHER_THING"] = "Other Thing Failed";
        sExceptionTypesInitialized = true;
    }
    static bool sExceptionTypesInitialized;
};
bool OtherException::sExceptionTypesInitialized = false;

// Has to be called before EXPECT_EXIT, which reads the style when it starts the child. The
// registry is static and filled once per process, so tests of the first construction need a
// process where nothing was constructed yet.
void runsInFreshProcess()
{
    // Death tests of the "threadsafe" style run the test body in a newly
    // started copy of this program: static state is as at load time there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

} // namespace

// ---- Registration in a fresh process (each body runs in a new process) ----

TEST(ExceptionRegistryTest, FirstNonDefaultConstructionRegistersAllBaseEntries)
{
    runsInFreshProcess();
    // The child reports only through its exit code, so the conditions are gathered in ok and
    // turned into 0 or 1. The first line checks that the process really starts with an unfilled
    // registry; without that the test would prove nothing.
    EXPECT_EXIT(
        {
            bool ok = Exception::sExceptionTypes.isEmpty() && !Exception::sExceptionTypesInitialized;
            Exception e("ERR_NAME_UNKNOWN", "m", "f", "fn", 1);
            ok = ok && Exception::sExceptionTypesInitialized && holdsExactlyBaseTable();
            ok = ok && e.type() == "Name Unknown";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The default constructor looks up no code, so it is the one constructor here that leaves both the
// table and the flag untouched.
TEST(ExceptionRegistryTest, DefaultConstructorRegistersNothing)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            Exception e;
            const bool ok = Exception::sExceptionTypes.isEmpty() && !Exception::sExceptionTypesInitialized;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The source is default-constructed and registers nothing, so the entries found afterwards come
// from the copy. The copy still takes over the empty type and does not look one up.
TEST(ExceptionRegistryTest, CopyConstructorRegistersBaseCodes)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            Exception e;
            Exception copy(e);
            const bool ok = Exception::sExceptionTypesInitialized && holdsExactlyBaseTable() && copy.type().isEmpty();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// This constructor takes no code and resolves as "ERROR" does, so it needs the table filled just
// as the one with a code.
TEST(ExceptionRegistryTest, FourArgumentConstructorRegistersBaseCodes)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            Exception e("m", "f", "fn", 1);
            const bool ok = holdsExactlyBaseTable() && e.type() == "Generic Error";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Registration depends on the flag and not on what the table holds. With ERROR changed and
// ERR_NAME_UNKNOWN removed, 14 entries become 13 and stay so through two more constructions: the
// removed code now counts as unregistered and ERROR gives "Changed". Calling initExceptionTypes()
// directly ignores the flag and writes the 14 entries again.
TEST(ExceptionRegistryTest, SecondConstructionWritesNothing)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            Exception first("ERROR", "m", "f", "fn", 1);
            // A program changes and removes entries after registration ...
            Exception::sExceptionTypes["ERROR"] = "Changed";
            Exception::sExceptionTypes.remove("ERR_NAME_UNKNOWN");
            // ... later constructions do not restore them.
            Exception second("ERR_NAME_UNKNOWN", "m", "f", "fn", 2);
            Exception third("m", "f", "fn", 3);
            bool ok = second.type() == "Custom Exception: ERR_NAME_UNKNOWN" && third.type() == "Changed";
            ok = ok && Exception::sExceptionTypes.size() == 13;
            // An explicit call writes the base descriptions again.
            Exception::initExceptionTypes();
            ok = ok && holdsExactlyBaseTable();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Registration assigns code by code and does not replace the table: "Before" gives way to "Generic
// Error", while ERR_FOREIGN survives, which makes 14 + 1 = 15 entries.
TEST(ExceptionRegistryTest, RegistrationOverwritesPresentCodesAndKeepsOthers)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            // Entries written before the base registration: a base code is
            // overwritten, a foreign code is kept.
            Exception::sExceptionTypes["ERROR"] = "Before";
            Exception::sExceptionTypes["ERR_FOREIGN"] = "Foreign";
            Exception e("ERROR", "m", "f", "fn", 1);
            bool ok = e.type() == "Generic Error" && Exception::sExceptionTypes.size() == 15;
            ok = ok && Exception::sExceptionTypes.value("ERR_FOREIGN") == "Foreign";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The explicit call sets the flag as well. If it did not, the construction after it would register
// again and turn "Changed" back into "Generic Error".
TEST(ExceptionRegistryTest, ExplicitInitBeforeFirstConstructionIsNotRepeated)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            Exception::initExceptionTypes();
            Exception::sExceptionTypes["ERROR"] = "Changed";
            Exception e("m", "f", "fn", 1);
            std::exit(e.type() == "Changed" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Eight threads construct 50 exceptions each, with the first constructions racing to fill the
// table. A thread that took the table for ready too early would miss its code and get a "Custom
// Exception: ..." text, which counts as wrong.
TEST(ExceptionRegistryTest, ConcurrentFirstConstructionsRegisterOnce)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            std::atomic<int> wrong{0};
            zortest::runAtOnce(8, [&](int i) {
                // Only the first rounds can meet the registration; the later ones look codes up
                // while other threads do the same.
                for (int k = 0; k < 50; ++k) {
                    // Odd threads use one code and even threads another, so a mix-up between
                    // threads would show in the type. The counter is atomic because several
                    // threads may raise it.
                    Exception e(i % 2 ? "ERR_NAME_UNKNOWN" : "ERR_NAME_CONFLICT", "m", "f", "fn", k);
                    if (e.type() != (i % 2 ? "Name Unknown" : "Name Conflict"))
                        ++wrong;
                }
            });
            std::exit(wrong == 0 && holdsExactlyBaseTable() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Every base code with its description ----

class ExceptionCodeTest : public ::testing::TestWithParam<int>
{
};

// Runs once per row of baseTable() and checks the description in three places: type(), the text of
// info() and the registry entry.
TEST_P(ExceptionCodeTest, FiveArgumentConstructorResolvesTheCode)
{
    const auto& row = baseTable().at(GetParam());
    Exception e(row.first, "the message", "zor_base_test", "someFunction", 42);
    EXPECT_EQ(e.type(), row.second);
    EXPECT_EQ(e.message(), "the message");
    // Only the type varies between rows, so it is filled in through %1. Each of the five lines
    // ends in a newline, the last one included.
    EXPECT_EQ(e.info(), QString("type: %1\nmessage: the message\nsourcefile: zor_base_test\n"
                                "function: someFunction\nlinenumber: 42\n")
                            .arg(row.second));
    EXPECT_EQ(Exception::sExceptionTypes.value(row.first), row.second);
}

// Range excludes its end, so this gives the indices 0 to 13, one for each of the 14 rows. A larger
// end would make at() run past the table.
INSTANTIATE_TEST_SUITE_P(AllBaseCodes, ExceptionCodeTest, ::testing::Range(0, 14));

// ---- Type-text resolution ----

TEST(ExceptionTest, NameUnknown)
{
    Exception e("ERR_NAME_UNKNOWN", "hash key not found x", "zor_data_indexhash", "operator[]", 10);
    EXPECT_EQ(e.type(), "Name Unknown");
}

TEST(ExceptionTest, UnregisteredCodeGivesCustomText)
{
    // The code is kept in the text, so a caller can still tell which one was used although no
    // description exists.
    Exception e("ERR_NOBODY_REGISTERED_THIS", "m", "f", "fn", 1);
    EXPECT_EQ(e.type(), "Custom Exception: ERR_NOBODY_REGISTERED_THIS");
}

TEST(ExceptionTest, CodesCompareCaseSensitively)
{
    // Differs from a registered code in case only and is still treated as unregistered.
    Exception e("err_name_unknown", "m", "f", "fn", 1);
    EXPECT_EQ(e.type(), "Custom Exception: err_name_unknown");
}

TEST(ExceptionTest, CustomCodeIsNotScannedForPlaceholders)
{
    // The code becomes part of the type text. If that were used as a format again, %1 and %2 would
    // be taken for places to fill.
    Exception e("ERR_%1_%2", "m", "f", "fn", 1);
    EXPECT_EQ(e.type(), "Custom Exception: ERR_%1_%2");
}

// Qt compares a null and an empty QString as equal, so both lead to the same registry entry.
TEST(ExceptionTest, EmptyAndNullCodeGiveUnknownException)
{
    Exception empty(QString(""), "m", "f", "fn", 1);
    Exception null(QString(), "m", "f", "fn", 1);
    EXPECT_EQ(empty.type(), "Unknown Exception");
    EXPECT_EQ(null.type(), "Unknown Exception");
}

TEST(ExceptionTest, CodeRegisteredByADerivedClassResolves)
{
    // The derived object must come first, since its constructor registers the code. A plain
    // Exception made before it would give "Custom Exception: ERR_OTHER_THING".
    OtherException derived("ERR_OTHER_THING", "m", "f", "fn", 1);
    EXPECT_EQ(derived.type(), "Other Thing Failed");
    // The base class resolves it as well, once registered.
    Exception base("ERR_OTHER_THING", "m", "f", "fn", 1);
    EXPECT_EQ(base.type(), "Other Thing Failed");
    // A derived class falls back on the empty code's entry.
    OtherException unknown("ERR_NOT_THERE", "m", "f", "fn", 1);
    // The same code in a plain Exception would give "Custom Exception: ERR_NOT_THERE"; the derived
    // constructor chooses its fallback differently.
    EXPECT_EQ(unknown.type(), "Unknown Exception");
    // Caught as the base class, with its fields.
    try {
        // The handler takes a reference to the base, so the thrown object is not cut down to a
        // copy, and it shows the type the derived constructor set last.
        throw OtherException("ERR_OTHER_THING", "thrown", "f", "fn", 3);
    } catch (const Exception& caught) {
        EXPECT_EQ(caught.type(), "Other Thing Failed");
        EXPECT_EQ(caught.message(), "thrown");
    }
}

TEST(ExceptionTest, FourArgumentConstructorGivesGenericError)
{
    // Without a code the arguments are message, file, function and line. Three of them are
    // strings, so swapped ones would compile; info() below shows where each one went.
    Exception e("message", "file", "function", 7);
    EXPECT_EQ(e.type(), "Generic Error");
    EXPECT_EQ(e.message(), "message");
    EXPECT_EQ(e.info(), "type: Generic Error\nmessage: message\nsourcefile: file\nfunction: function\nlinenumber: 7\n");
}

TEST(ExceptionTest, DefaultConstructor)
{
    Exception e;
    EXPECT_TRUE(e.type().isEmpty());
    EXPECT_TRUE(e.message().isEmpty());
    // Unset fields still get their labelled line, and the line number starts at 0.
    EXPECT_EQ(e.info(), "type: \nmessage: \nsourcefile: \nfunction: \nlinenumber: 0\n");
}

// ---- info() ----

struct InfoCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must not occur twice.
    const char* name;
    QString code;
    QString message;
    QString file;
    QString function;
    int line;
    // The complete text of info(), compared as a whole, so order, labels and newlines count too.
    QString expected;
};

class ExceptionInfoTest : public ::testing::TestWithParam<InfoCase>
{
};

TEST_P(ExceptionInfoTest, Text)
{
    const InfoCase& c = GetParam();
    Exception e(c.code, c.message, c.file, c.function, c.line);
    EXPECT_EQ(e.info(), c.expected);
}

// The line cases run to both ends of int; the smallest is written as -2147483647 - 1 because
// 2147483648 does not fit an int literal. The percent cases would break if info() filled in its
// values one after another: "name %3 here" would then take up the source file and read "name
// file.cpp here".
INSTANTIATE_TEST_SUITE_P(
    Cases, ExceptionInfoTest,
    ::testing::Values(
        InfoCase{"plain", "ERR_OUT_OF_BOUNDS", "vector size 3 index 4", "zor_data_indexhash", "operator[]", 120,
                 "type: Array Out Of Bounds\nmessage: vector size 3 index 4\nsourcefile: zor_data_indexhash\n"
                 "function: operator[]\nlinenumber: 120\n"},
        InfoCase{"negativeLine", "ERROR", "m", "f", "fn", -5,
                 "type: Generic Error\nmessage: m\nsourcefile: f\nfunction: fn\nlinenumber: -5\n"},
        InfoCase{"zeroLine", "ERROR", "m", "f", "fn", 0,
                 "type: Generic Error\nmessage: m\nsourcefile: f\nfunction: fn\nlinenumber: 0\n"},
        InfoCase{"largestLine", "ERROR", "m", "f", "fn", 2147483647,
                 "type: Generic Error\nmessage: m\nsourcefile: f\nfunction: fn\nlinenumber: 2147483647\n"},
        InfoCase{"smallestLine", "ERROR", "m", "f", "fn", -2147483647 - 1,
                 "type: Generic Error\nmessage: m\nsourcefile: f\nfunction: fn\nlinenumber: -2147483648\n"},
        // Decision: one pass, so placeholders inside values come out as given.
        InfoCase{"messageHoldsPercent3", "ERROR", "name %3 here", "file.cpp", "fn", 1,
                 "type: Generic Error\nmessage: name %3 here\nsourcefile: file.cpp\nfunction: fn\nlinenumber: 1\n"},
        InfoCase{"messageHoldsPercent1", "ERROR", "%1 and %5", "f", "fn", 2,
                 "type: Generic Error\nmessage: %1 and %5\nsourcefile: f\nfunction: fn\nlinenumber: 2\n"},
        InfoCase{"typeHoldsPercent2", "ERR_%2", "m", "f", "fn", 3,
                 "type: Custom Exception: ERR_%2\nmessage: m\nsourcefile: f\nfunction: fn\nlinenumber: 3\n"},
        InfoCase{"fileAndFunctionHoldPercent", "ERROR", "m", "%4%5", "%1", 4,
                 "type: Generic Error\nmessage: m\nsourcefile: %4%5\nfunction: %1\nlinenumber: 4\n"},
        InfoCase{"emptyTexts", "", "", "", "", 9,
                 "type: Unknown Exception\nmessage: \nsourcefile: \nfunction: \nlinenumber: 9\n"},
        InfoCase{"multiLineAndUnicode", "ERROR", QString::fromUtf8("zwei\nZeilen \xc3\xa4"), "f", "fn", 5,
                 QString::fromUtf8("type: Generic Error\nmessage: zwei\nZeilen \xc3\xa4\nsourcefile: f\n"
                                   "function: fn\nlinenumber: 5\n")}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

// ---- Copies ----

TEST(ExceptionCopyTest, CopyHasTheSameFiveFields)
{
    // An unregistered code gives a type text that contains the code itself, so a copy that fell
    // back on a general description would be noticed.
    Exception source("ERR_SOMETHING_CUSTOM", "msg", "src", "func", 77);
    Exception copy(source);
    EXPECT_EQ(copy.type(), "Custom Exception: ERR_SOMETHING_CUSTOM");
    EXPECT_EQ(copy.message(), "msg");
    // info() contains the source file, function and line, which this test does not read in any
    // other way.
    EXPECT_EQ(copy.info(), source.info());
}

// The type is fixed when the source is constructed. The code gets its entry only after that, so a
// copy that looked it up again would say "Registered Later".
TEST(ExceptionCopyTest, CopyDoesNotResolveTheTypeAgain)
{
    Exception source("ERR_LATE_CODE", "msg", "src", "func", 1);
    Exception::sExceptionTypes["ERR_LATE_CODE"] = "Registered Later";
    Exception copy(source);
    EXPECT_EQ(copy.type(), "Custom Exception: ERR_LATE_CODE");
    // The table is shared by the tests that run in this process, so the extra entry is taken out
    // again.
    Exception::sExceptionTypes.remove("ERR_LATE_CODE");
}

TEST(ExceptionCopyTest, AssignmentCopiesTheFields)
{
    Exception source("ERR_TYPE_MISMATCH", "msg", "src", "func", 3);
    Exception target;
    target = source;
    EXPECT_EQ(target.info(), source.info());
}

// The fields must survive the throw: type and full text are read from the exception object after
// the throwing expression has ended.
TEST(ExceptionCopyTest, ThrownByValueCaughtByReference)
{
    try {
        throw Exception("ERR_NOT_A_NUMBER", "nan", "file", "parse", 12);
    } catch (const Exception& e) {
        EXPECT_EQ(e.type(), "Not a Number");
        EXPECT_EQ(e.info(), "type: Not a Number\nmessage: nan\nsourcefile: file\nfunction: parse\nlinenumber: 12\n");
    }
}
