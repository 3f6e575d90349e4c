#include "Textparser.h"

namespace NK2dLib
{
CTextparser::CTextparser() : CObject("", nullptr), m_face("std"), m_pen(0, 0)
{
    m_tags.emplace(0, u"<p>");
    m_tags.emplace(1, u"</p>");
    // The attributes follow inside the opening tag, so it has no closing bracket.
    m_tags.emplace(2, u"<basefont");
    m_tags.emplace(3, u"</basefont>");
    m_attributes.emplace(0, u"size=");
    m_attributes.emplace(1, u"color=");
    m_attributes.emplace(2, u"face=");
}

CTextparser::~CTextparser() = default;

const std::string& CTextparser::GetClassName() const
{
    static const std::string name = "CTextparser";
    return name;
}
} // namespace NK2dLib
