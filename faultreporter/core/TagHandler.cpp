/*
 * Decides what each element of a crash report does with its content. The handlers form a chain in
 * which each owns its open child and points back to its parent, and MakeChild picks the kind of
 * child from the tag's name. Text lines end up in the report's fields or call stack, or are
 * dropped. The storing handlers keep references into the report, which therefore has to outlive
 * them.
 */
#include "TagHandler.h"

#include "ExceptionReport.h"
#include "ProfileText.h"
#include "ReportLines.h"
#include "platform/win32/Messages.h"

TagHandler::TagHandler(std::string name, TagHandler* parent) : m_name(std::move(name)), m_parent(parent) {}

// The open children are freed from the outermost inwards, each after its own child was taken from it, so the
// chain's depth never becomes the stack's.
TagHandler::~TagHandler()
{
    std::unique_ptr<TagHandler> child = std::move(m_child);
    while (child)
    {
        // The link is cut before the child is freed: with Base, Exception and Info open, Exception
        // goes without Info, and Info goes in the next round.
        std::unique_ptr<TagHandler> grandchild = std::move(child->m_child);
        child.reset();
        child = std::move(grandchild);
    }
}

TagHandler& TagHandler::CreateChild(const std::string& name)
{
    m_child = MakeChild(name);
    return *m_child;
}

void TagHandler::End()
{
    // The reset destroys this very object, so nothing may touch a member after it. A handler
    // without a parent, the root, is left as it is.
    if (m_parent != nullptr && m_parent->m_child.get() == this)
        m_parent->m_child.reset();
}

void SkippingTagHandler::Text(const std::string& line)
{
    OutputDebugStringA("Skipping unhandled line\n");
    OutputDebugStringA(line.c_str());
}

std::unique_ptr<TagHandler> SkippingTagHandler::MakeChild(const std::string& name)
{
    // Everything below a skipped element is skipped as well, so an "Info" inside an unknown
    // element never reaches the report.
    return std::make_unique<SkippingTagHandler>(name, this);
}

BaseTagHandler::BaseTagHandler(ExceptionReport& report) : TagHandler("Base", nullptr), m_report(report) {}

void BaseTagHandler::Text(const std::string&) {}

std::unique_ptr<TagHandler> BaseTagHandler::MakeChild(const std::string& name)
{
    if (NWin32::ProfileNamesEqual(name, "Exception"))
        return std::make_unique<ExceptionTagHandler>(m_report, this);
    return std::make_unique<SkippingTagHandler>(name, this);
}

ExceptionTagHandler::ExceptionTagHandler(ExceptionReport& report, TagHandler* parent)
    : TagHandler("Exception", parent), m_report(report)
{
    // Noted on opening, before any field is stored, so even an empty Exception element counts.
    m_report.NoteExceptionElement();
}

void ExceptionTagHandler::Text(const std::string&) {}

std::unique_ptr<TagHandler> ExceptionTagHandler::MakeChild(const std::string& name)
{
    if (NWin32::ProfileNamesEqual(name, "CallStack"))
        return std::make_unique<CallStackTagHandler>(name, this, m_report.CallStackEntries());
    // The report itself decides which names are fields; a null pointer sends the element to the
    // skipping handler.
    if (std::string* field = m_report.Field(name))
    {
        const StoringTagHandler::EStore store = NWin32::ProfileNamesEqual(name, "Info")
                                                    ? StoringTagHandler::EStore::AppendLine
                                                    : StoringTagHandler::EStore::Assign;
        return std::make_unique<StoringTagHandler>(name, this, *field, store);
    }
    return std::make_unique<SkippingTagHandler>(name, this);
}

StoringTagHandler::StoringTagHandler(std::string name, TagHandler* parent, std::string& field, EStore store)
    : TagHandler(std::move(name), parent), m_field(field), m_store(store)
{
}

void StoringTagHandler::Text(const std::string& line)
{
    const std::string text = NWin32::UnescapeReportLine(line);
    // For the lines "a" and "b", Assign leaves "b", while AppendLine adds "a" and "b", each
    // followed by a line break. AppendLine does not clear the field, so a second element of that
    // name continues the first one's text.
    if (m_store == EStore::Assign)
        m_field = text;
    else
        m_field += text + "\r\n";
}

// A nested element is skipped, but text lines after its closing tag go to the field again.
std::unique_ptr<TagHandler> StoringTagHandler::MakeChild(const std::string& name)
{
    return std::make_unique<SkippingTagHandler>(name, this);
}

CallStackTagHandler::CallStackTagHandler(std::string name, TagHandler* parent, std::vector<std::string>& entries)
    : TagHandler(std::move(name), parent), m_entries(entries)
{
}

void CallStackTagHandler::Text(const std::string& line)
{
    // Entries are added in file order, and a second CallStack element adds to the same list.
    m_entries.push_back(NWin32::UnescapeReportLine(line));
}

std::unique_ptr<TagHandler> CallStackTagHandler::MakeChild(const std::string& name)
{
    return std::make_unique<SkippingTagHandler>(name, this);
}
