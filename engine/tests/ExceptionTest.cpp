/*
 * Checks the engine's exceptions and the table that maps error ids to a name and a description.
 * Exceptions are thrown as pointers and released with Delete, so a handler has to take ownership
 * of what it catches. The tests follow an id from the table into an exception, then through
 * copying, caller and info texts, and through catching by class or by interface. A table is alive
 * in every test, because exceptions made without naming one take their texts from it.
 */
#include "ErrorDataBase.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Releases through the exception's own Delete instead of the delete expression that unique_ptr
// would use by default.
struct SDeleter
{
    void operator()(NGantrova::IBaseException* e) const { e->Delete(); }
};
// T has to convert to NGantrova::IBaseException*, which is what the deleter takes; this serves the
// engine classes and the interfaces alike.
template <class T> using Owned = std::unique_ptr<T, SDeleter>;

// GoogleTest builds a new fixture for each test, so an id registered in one test is unknown again
// in the next. The table is a member and therefore outlives the exceptions held in a test body.
class ExceptionTest : public ::testing::Test
{
protected:
    CErrorDataBase m_table;
};
} // namespace

TEST_F(ExceptionTest, CheckHResultPassesOnlyZero)
{
    EXPECT_NO_THROW(CheckHResult(0, "a.cpp", 1));
    // 1 is S_FALSE, which COM counts as a success, yet CheckHResult throws for it too: anything
    // but zero is an error here.
    const long results[] = {1, 2, static_cast<long>(0x8876086Cu), static_cast<long>(0x8007000Eu)};
    for (long result : results)
    {
        try
        {
            CheckHResult(result, "Render\\Graphics", 42);
            // ADD_FAILURE records the failure without leaving the function, so the remaining codes
            // are still tried.
            ADD_FAILURE() << "no throw for " << result;
        }
        catch (CHRException* e)
        {
            Owned<CHRException> owned(e);
            EXPECT_EQ(result, e->HResult());
            EXPECT_STREQ("See SDK Documentation", e->StrErrorDescription());
            // The thrower text is the source, " L" and the line number.
            EXPECT_STREQ("Render\\Graphics L42", e->StrThrower());
        }
    }
}

TEST_F(ExceptionTest, HResultNames)
{
    struct SCase
    {
        unsigned long result;
        const char* name;
    } cases[] = {{1, "S_FALSE"},
                 {0x8007000E, "E_OUTOFMEMORY"},
                 {0x88760000 | 2150, "D3DERR_NOTFOUND"},
                 {0x88760000 | 2156, "D3DERR_INVALIDCALL"},
                 {0x12345, "Unknown error"}};
    for (const SCase& c : cases)
    {
        // The cast through int keeps the low 32 bits and their sign, so a 64-bit long gets the
        // usual negative HRESULT: 0x8007000E becomes -2147024882.
        Owned<CHRException> e(new CHRException(static_cast<long>(static_cast<int>(c.result)), "x", 1));
        EXPECT_STREQ(c.name, e->StrError()) << c.result;
    }
}

TEST_F(ExceptionTest, ErrorIdsGiveTheirTextsAndThrower)
{
    struct SCase
    {
        unsigned id;
        const char* name;
        const char* description;
    } cases[] = {
        {0, "NULL_POINTER_USAGE", "Pointer or pointer within a smartpointer is NULL"},
        {7, "RESRC_NOT_FOUND", "Specified resource not found"},
        {19, "BEGIN/END ERROR IN RENDERER2D", "Begin/End error or no BeginScene was called."},
        {20, "MISSINBG BEGINSCENE", "Call is only valid between BeginScene/EndScene pair"},
        {23, "SCRATCHPAD_OVERFLOW", "Game over !"},
        {26, "EFFECT_INVALID_OPCODE", "UserInstruction in Effect Animator has faulty type codes"},
        {27, "EFFECT_CONST_DEST", "Destination cannot be const"},
        {30, "INVALIDSOURCE", "Selected Source is not compatible with the executed method"},
        {31, "VYR-EXCEPTION", "Vyr caused an undefined error"},
        {32, "INVALID_OPERATION", "The application performed an invalid operation"},
    };
    // Each text is read twice, from an exception built with the id alone and, for the name,
    // straight from the table, so the two paths cannot drift apart.
    for (const SCase& c : cases)
    {
        Owned<CGenericException> e(new CGenericException(c.id, "World\\Scene", 7));
        EXPECT_STREQ(c.name, e->StrError()) << c.id;
        EXPECT_STREQ(c.description, e->StrErrorDescription()) << c.id;
        EXPECT_STREQ("World\\Scene L7", e->StrThrower());
        EXPECT_EQ(c.id, e->ErrorCode());
        EXPECT_STREQ(c.name, m_table.ErrorName(c.id));
    }
}

TEST_F(ExceptionTest, CallerStackGrowsInCallOrder)
{
    Owned<CGenericException> e(new CGenericException(NGantrova::UNKNOWN, "a", 1));
    e->AddCaller("Resource\\ResrcManager", 10);
    e->AddCaller("Game\\Shell", 200);
    // The first caller added comes first, and each entry ends with a line break, the last one
    // included.
    EXPECT_EQ("Resource\\ResrcManager L10\nGame\\Shell L200\n", e->CallerStackText());
}

TEST_F(ExceptionTest, CopyKeepsAllSixTexts)
{
    // An automatic object, unlike the thrown ones, so neither it nor the copy may be given to
    // Delete or to Owned.
    CGenericException original(NGantrova::INVALID_FILE, "Resource\\Mesh", 99);
    original.HtmlLink("help.html");
    original.AddCaller("caller", 3);
    original.AddInfo("File: ");
    // AddInfo and InfoStream feed the same text, in call order: "File: " followed by "hull.3do 12"
    // and the line break. The copy has to carry over what was streamed as well.
    original.InfoStream() << "hull.3do " << 12 << '\n';
    CGenericException copy(original);
    EXPECT_EQ(original.Error(), copy.Error());
    EXPECT_EQ(original.ErrorDescription(), copy.ErrorDescription());
    EXPECT_EQ(original.Thrower(), copy.Thrower());
    EXPECT_STREQ("help.html", copy.HtmlLink());
    EXPECT_EQ("caller L3\n", copy.CallerStackText());
    EXPECT_EQ("File: hull.3do 12\n", copy.InfoText());
    EXPECT_EQ(NGantrova::INVALID_FILE, copy.ErrorCode());
}

TEST_F(ExceptionTest, RegisteredIds)
{
    EXPECT_TRUE(m_table.IsRegistered(32));
    EXPECT_FALSE(m_table.IsRegistered(33));
    // 33 is free in a new table, so registering it succeeds; an id already taken throws, as the
    // next test shows.
    m_table.RegisterError(33, "MY_ERROR", "mine");
    EXPECT_TRUE(m_table.IsRegistered(33));
    EXPECT_STREQ("MY_ERROR", m_table.ErrorName(33));
    EXPECT_STREQ("mine", m_table.ErrorDescription(33));
}

TEST_F(ExceptionTest, RegisteringAnIdTwiceThrowsAndKeepsTheFirstTexts)
{
    try
    {
        m_table.RegisterError(5, "OTHER", "other");
        // FAIL returns from the test, so the checks after the handler run only once the exception
        // has been caught.
        FAIL() << "no throw";
    }
    catch (CGenericException* e)
    {
        Owned<CGenericException> owned(e);
        EXPECT_EQ(NGantrova::ERRORID_ALREADY_REGISTERED, e->ErrorCode());
        EXPECT_STREQ("ERRORID_ALREADY_REGISTERED", e->StrError());
        EXPECT_EQ("Tried to overload ErrorID: 5\n", e->InfoText());
    }
    // The refused call must leave id 5 with both of its earlier texts.
    EXPECT_STREQ("INVALID_FORMAT", m_table.ErrorName(5));
    EXPECT_STREQ("Format specified is not applicable", m_table.ErrorDescription(5));
}

TEST_F(ExceptionTest, HandedOutExceptionIsNotCaughtAsBaseException)
{
    bool caughtAsInterface = false;
    try
    {
        try
        {
            NGantrova::IGenericException* e = m_table.CreateGenericException(NGantrova::OBJECT_NOT_FOUND, "ext", 5);
            e->AddInfo("Path: a/b");
            // A handler is matched against the static type of the thrown expression, here
            // IGenericException*, whatever class the object really has. That pointer does not
            // convert to CBaseException*, so the inner handler is passed over and the outer one
            // gets it.
            throw e;
        }
        catch (CBaseException* e)
        {
            e->Delete();
            FAIL() << "caught as CBaseException";
        }
    }
    catch (NGantrova::IGenericException* e)
    {
        Owned<NGantrova::IGenericException> owned(e);
        caughtAsInterface = true;
        EXPECT_EQ(NGantrova::OBJECT_NOT_FOUND, e->ErrorCode());
        EXPECT_STREQ("OBJECT_NOT_FOUND", e->StrError());
        EXPECT_STREQ("ext L5", e->StrThrower());
    }
    EXPECT_TRUE(caughtAsInterface);
}

TEST_F(ExceptionTest, EngineExceptionIsCaughtThroughTheInterface)
{
    try
    {
        // The reverse case: CGenericException* converts to its interface base, so code that knows
        // only IBaseException can catch engine errors.
        throw new CGenericException(NGantrova::INVALIDPARAM, "x", 1);
    }
    catch (NGantrova::IBaseException* e)
    {
        // The text has to be read before Delete, which ends the exception's life.
        EXPECT_STREQ("INVALIDPARAM", e->StrError());
        e->Delete();
    }
}

// An id entered twice holds its two texts twice; every lookup reads the first pair, and its neighbours
// keep their own.
TEST_F(ExceptionTest, AnIdEnteredTwiceGivesItsFirstPairOfTexts)
{
    struct SCase
    {
        unsigned id;
        const char* name;
        const char* description;
    };
    const SCase cases[] = {
        {NGantrova::INVALIDPARAM, "INVALIDPARAM", "One or more of the inputparameters are invalid"},
        {NGantrova::INVALIDSOURCE, "INVALIDSOURCE", "Selected Source is not compatible with the executed method"},
        {NGantrova::VYR_EXCEPTION, "VYR-EXCEPTION", "Vyr caused an undefined error"},
    };
    for (const SCase& c : cases)
    {
        EXPECT_STREQ(c.name, m_table.ErrorName(c.id)) << c.id;
        EXPECT_STREQ(c.description, m_table.ErrorDescription(c.id)) << c.id;
        Owned<CGenericException> e(new CGenericException(c.id, "f", 1));
        EXPECT_STREQ(c.name, e->StrError()) << c.id;
        EXPECT_STREQ(c.description, e->StrErrorDescription()) << c.id;
    }
    EXPECT_STREQ("UNKNOWN", m_table.ErrorName(99));
    EXPECT_STREQ("N/A", m_table.ErrorDescription(99));
}

// A table that is not the engine's first hands out exceptions with its own texts.
TEST_F(ExceptionTest, AnExceptionCarriesTheTextsOfTheTableThatMadeIt)
{
    // Made while the fixture's table is alive, so it is not the engine's first. It is declared
    // ahead of the exceptions that refer to it and so is destroyed after them.
    CErrorDataBase other;
    other.RegisterError(40, "SHIP_SUNK", "The ship went down");
    Owned<NGantrova::IGenericException> handed(other.CreateGenericException(40, "sea.cpp", 3));
    EXPECT_STREQ("SHIP_SUNK", handed->StrError());
    EXPECT_STREQ("The ship went down", handed->StrErrorDescription());
    // Registration belongs to one table: 40 is known to other and stays unknown here.
    EXPECT_FALSE(m_table.IsRegistered(40));

    Owned<CGenericException> made(new CGenericException(40, "sea.cpp", 4, &other));
    EXPECT_EQ(&other, made->ErrorTable());
    EXPECT_STREQ("SHIP_SUNK", made->StrError());
    // The copy refers to the same table as its source and does not fall back to the engine's own.
    const CGenericException copy(*made);
    EXPECT_EQ(&other, copy.ErrorTable());

    // Engine code that throws without a table uses the engine's own, the first one alive.
    Owned<CGenericException> plain(new CGenericException(40, "sea.cpp", 5));
    EXPECT_EQ(&m_table, plain->ErrorTable());
    // The same id 40 has no entry in the fixture's table, so the name is the one for unknown ids.
    EXPECT_STREQ("UNKNOWN", plain->StrError());
}
