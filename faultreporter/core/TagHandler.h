#pragma once

#include <memory>
#include <string>
#include <vector>

class ExceptionReport;

// One open element of a crash report. The parser keeps the innermost one current; each handler owns its open
// child, so ending an element frees it.
class TagHandler
{
public:
    TagHandler(std::string name, TagHandler* parent);
    virtual ~TagHandler();
    TagHandler(const TagHandler&) = delete;
    TagHandler& operator=(const TagHandler&) = delete;

    const std::string& Name() const { return m_name; }
    TagHandler* Parent() const { return m_parent; }
    TagHandler* Child() const { return m_child.get(); }

    // Opens the child element of that name; it becomes this handler's open child, replacing any earlier one.
    TagHandler& CreateChild(const std::string& name);
    // The element's closing tag: frees the handler through its parent. The handler is gone afterwards.
    void End();
    // A text line inside the element, as it stands in the file.
    virtual void Text(const std::string& line) = 0;

protected:
    virtual std::unique_ptr<TagHandler> MakeChild(const std::string& name) = 0;

private:
    std::string m_name;
    TagHandler* m_parent;
    std::unique_ptr<TagHandler> m_child;
};

// Elements the report does not keep: their content is ignored, their text lines go to the debugger output.
class SkippingTagHandler : public TagHandler
{
public:
    using TagHandler::TagHandler;
    void Text(const std::string& line) override;

protected:
    std::unique_ptr<TagHandler> MakeChild(const std::string& name) override;
};

// The root "Base": only "Exception" is known.
class BaseTagHandler : public TagHandler
{
public:
    explicit BaseTagHandler(ExceptionReport& report);
    void Text(const std::string& line) override;

protected:
    std::unique_ptr<TagHandler> MakeChild(const std::string& name) override;

private:
    ExceptionReport& m_report;
};

// "Exception": its children are the report's elements.
class ExceptionTagHandler : public TagHandler
{
public:
    ExceptionTagHandler(ExceptionReport& report, TagHandler* parent);
    void Text(const std::string& line) override;

protected:
    std::unique_ptr<TagHandler> MakeChild(const std::string& name) override;

private:
    ExceptionReport& m_report;
};

// An element that stores its text lines in a field of the report: the last line, or every line (Info).
class StoringTagHandler : public TagHandler
{
public:
    enum class EStore
    {
        Assign,
        AppendLine,
    };
    StoringTagHandler(std::string name, TagHandler* parent, std::string& field, EStore store);
    void Text(const std::string& line) override;

protected:
    std::unique_ptr<TagHandler> MakeChild(const std::string& name) override;

private:
    std::string& m_field;
    EStore m_store;
};

// "CallStack": every text line is an entry.
class CallStackTagHandler : public TagHandler
{
public:
    CallStackTagHandler(std::string name, TagHandler* parent, std::vector<std::string>& entries);
    void Text(const std::string& line) override;

protected:
    std::unique_ptr<TagHandler> MakeChild(const std::string& name) override;

private:
    std::vector<std::string>& m_entries;
};
