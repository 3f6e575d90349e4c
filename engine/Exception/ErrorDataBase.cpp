/*
 * Maps error ids to a name and a description and creates the exceptions that carry them. The
 * constructor enters the built-in ids and then offers the table as the engine's own through
 * s_engineTable, where the first table wins and stays until it is destroyed. Lookups of ids that
 * are not entered yield fixed fallback texts, while registering an id twice throws.
 */
#include "ErrorDataBase.h"

#include "GenericException.h"
#include "HRException.h"

#include <atomic>

namespace
{
const char* const kErrorDataBaseSource = "Exception\\ErrorDataBase";

// Points to the table in use without owning it, and is null before the first table is built and
// after that table is destroyed.
std::atomic<const CErrorDataBase*> s_engineTable{nullptr};

// What the table hands out to code outside the engine's classes: a generic exception seen through
// the interface only, so it is caught as IGenericException and never as CBaseException.
class CHandedGenericException final : public NGantrova::IGenericException
{
public:
    // The body gets the creating table explicitly and does not depend on which table is the
    // engine's.
    CHandedGenericException(const CErrorDataBase& table, unsigned id, const char* file, unsigned line)
        : m_body(id, file, line, &table)
    {
    }

    void AddCaller(const char* file, unsigned line) override { m_body.AddCaller(file, line); }
    [[noreturn]] void ReportError() const override { m_body.ReportError(); }
    // Frees the wrapper, and the body with it as a plain member. The call must not be passed on
    // like the others, since m_body was not allocated on its own and its Delete would free part of
    // this object.
    void Delete() override { delete this; }
    void AddInfo(const char* text) override { m_body.AddInfo(text); }
    const char* StrError() const override { return m_body.StrError(); }
    const char* StrErrorDescription() const override { return m_body.StrErrorDescription(); }
    const char* StrThrower() const override { return m_body.StrThrower(); }
    void HtmlLink(const char* link) override { m_body.HtmlLink(link); }
    const char* HtmlLink() const override { return m_body.HtmlLink(); }
    unsigned ErrorCode() const override { return m_body.ErrorCode(); }

private:
    CGenericException m_body;
};
} // namespace

CErrorDataBase::CErrorDataBase()
{
    using namespace NGantrova;
    Enter(NULL_POINTER_USAGE, "NULL_POINTER_USAGE", "Pointer or pointer within a smartpointer is NULL");
    Enter(INDEX_OUT_OF_RANGE, "INDEX_OUT_OF_RANGE", "Index exceeds max valid range");
    Enter(NOT_INITIALIZED, "NOT_INITIALIZED", "Object or parts are not proper initialized");
    Enter(INVALID_VERSION, "INVALID_VERSION", "Version is outdated");
    Enter(INVALID_FILE, "INVALID_FILE", "Wrong filetype or file is corrupt");
    Enter(INVALID_FORMAT, "INVALID_FORMAT", "Format specified is not applicable");
    Enter(RESRC_MAP_NOT_EMPTY, "RESRC_MAP_NOT_EMPTY", "There are still resources open");
    Enter(RESRC_NOT_FOUND, "RESRC_NOT_FOUND", "Specified resource not found");
    Enter(ERRORID_ALREADY_REGISTERED, "ERRORID_ALREADY_REGISTERED", "ErrorID is already in use");
    Enter(UNKNOWN, "UNKNOWN", "N/A");
    Enter(OBJECT_NOT_FOUND, "OBJECT_NOT_FOUND", "Object may have invalid Path");
    Enter(IS_STATIC, "IS_STATIC", "TrfmNode must be set to dynamic");
    Enter(WRONG_TYPE, "WRONG_TYPE", "RTTI resolved other type then requested");
    Enter(UNKNOWN_RESRC_TYPE, "UNKNOWN_RESRC_TYPE", "Resrctype is not registered to ResrcManager");
    Enter(RESRCTYPE_ALREADY_REGISTERED, "RESRCTYPE_ALREADY_REGISTERED", "Resrctypeid already in use");
    Enter(NO_PARENT, "NO_PARENT", "Object must have a parent");
    Enter(UNKNOWN_OBJECTTYPE, "UNKNOWN_OBJECTTYPE", "Objecttype is not registered to WorldManager");
    Enter(ATTRIBUTE_MISMATCH, "ATTRIBUTE_MISMATCH", "Attributenumber in 3DO mismatches Effectattributenumber");
    Enter(INVALID_BOUNDARY, "INVALID_BOUNDARY", "Specified rectangular exeeds valid ranges");
    Enter(BEGIN_END_ERROR_IN_RENDERER2D, "BEGIN/END ERROR IN RENDERER2D",
          "Begin/End error or no BeginScene was called.");
    Enter(MISSINBG_BEGINSCENE, "MISSINBG BEGINSCENE", "Call is only valid between BeginScene/EndScene pair");
    Enter(SOURCE_EQUALS_DEST, "SOURCE_EQUALS_DEST", "Render source and destination may not be equal");
    Enter(ALREADY_INITIALIZED, "ALREADY_INITIALIZED", "N/A");
    Enter(SCRATCHPAD_OVERFLOW, "SCRATCHPAD_OVERFLOW", "Game over !");
    Enter(STRING_OVERFLOW, "STRING_OVERFLOW", "Stringparameter exceeds max valid stringlen");
    Enter(FOURCC_NOT_FOUND, "FOURCC_NOT_FOUND", "Specified FourCC does not exists");
    Enter(EFFECT_CONST_DEST, "EFFECT_CONST_DEST", "Destination cannot be const");
    Enter(EFFECT_INVALID_OPCODE, "EFFECT_INVALID_OPCODE", "UserInstruction in Effect Animator has faulty type codes");
    Enter(MISSING_PALETTE, "MISSING_PALETTE", "No Palette set or specified");
    Enter(INVALIDPARAM, "INVALIDPARAM", "One or more of the inputparameters are invalid");
    Enter(INVALIDSOURCE, "INVALIDSOURCE", "Selected Source is not compatible with the executed method");
    Enter(INVALIDSOURCE, "INVALIDSOURCE", "Selected Source is not compatible with the executed method");
    Enter(VYR_EXCEPTION, "VYR-EXCEPTION", "Vyr caused an undefined error");
    Enter(INVALID_OPERATION, "INVALID_OPERATION", "The application performed an invalid operation");

    // Comes after the entries, so whoever finds the table through EngineTable sees the built-in
    // ids complete. The exchange succeeds only while the pointer is null, so a second table does
    // not displace the first.
    const CErrorDataBase* none = nullptr;
    s_engineTable.compare_exchange_strong(none, this);
}

CErrorDataBase::~CErrorDataBase()
{
    // Withdraws the table only if it is the registered one, so destroying a second table leaves
    // the engine's in place. The exchange needs a local because it overwrites this argument when
    // it fails.
    const CErrorDataBase* self = this;
    s_engineTable.compare_exchange_strong(self, nullptr);
    m_entries.clear();
}

// Stores both texts under the same key, and entries with equal keys keep their order of insertion,
// so the name must go in first. It checks neither for duplicates nor for null texts; RegisterError
// does both before calling it.
void CErrorDataBase::Enter(unsigned id, const char* name, const char* description)
{
    m_entries.emplace(id, name);
    m_entries.emplace(id, description);
}

// The caller owns the new exception and frees it through Delete.
NGantrova::IGenericException* CErrorDataBase::CreateGenericException(unsigned id, const char* file, unsigned line)
{
    return new CHandedGenericException(*this, id, file, line);
}

CHRException* CErrorDataBase::CreateHRException(long result, const char* file, unsigned line)
{
    return new CHRException(result, file, line);
}

// An id holds its name first and its description second; an id entered twice holds them twice, and only
// the first pair is read.
const char* CErrorDataBase::ErrorName(unsigned id) const
{
    auto it = m_entries.lower_bound(id);
    // lower_bound gives the first entry whose id is not less than the one sought. If 5 is missing
    // and 7 exists, it stops at 7, so the key has to be compared before the text is used.
    return it == m_entries.end() || it->first != id ? UnknownName() : it->second.c_str();
}

const char* CErrorDataBase::ErrorDescription(unsigned id) const
{
    auto it = m_entries.lower_bound(id);
    // The tests run from left to right: the first entry must belong to the id before the iterator
    // moves on, and the second is checked again because the step may reach the end or the next id.
    if (it == m_entries.end() || it->first != id || ++it == m_entries.end() || it->first != id)
        return UnknownDescription();
    return it->second.c_str();
}

void CErrorDataBase::RegisterError(unsigned id, const char* name, const char* description)
{
    // The entries already present stay as they are; the caller gets an exception pointer that it
    // must Delete.
    if (IsRegistered(id))
    {
        auto* error =
            new CGenericException(NGantrova::ERRORID_ALREADY_REGISTERED, kErrorDataBaseSource, __LINE__, this);
        error->InfoStream() << "Tried to overload ErrorID: " << id << '\n';
        throw error;
    }
    Enter(id, name ? name : "", description ? description : "");
}

bool CErrorDataBase::IsRegistered(unsigned id) const
{
    // A registered id has at least two entries, its name and its description, so the count is
    // compared with 0 and not with 1.
    return m_entries.count(id) != 0;
}

// Callers must be ready for null, and may use the pointer only as long as that table lives.
const CErrorDataBase* CErrorDataBase::EngineTable()
{
    return s_engineTable.load();
}

// An id nobody registered reads like the table's own UNKNOWN entry.
const char* CErrorDataBase::UnknownName()
{
    return "UNKNOWN";
}

const char* CErrorDataBase::UnknownDescription()
{
    return "N/A";
}
