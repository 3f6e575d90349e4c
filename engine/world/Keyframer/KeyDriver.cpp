/*
 * Keeps a table of named float channels, sorted by code, that scene files or code fill and that
 * keyframe curves read through a raw pointer. Channels come from the XML element or from
 * AddChannel, and in both the first entry of a code wins. Values change through the address
 * ValueAddress hands out. That address stays valid while channels are added, because a map does
 * not move its entries and nothing here removes one.
 */
#include "KeyDriver.h"

#include "BaseException.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "KeyframeAnimator.h"

namespace
{
constexpr const char* kKeyDriverSource = "world\\Keyframer\\KeyframeAnimator";

// Four characters in memory order: the first in the lowest byte.
std::uint32_t DriverCode(const char* text)
{
    // "AB" gives 0x4241. Shorter texts leave the upper bytes zero, and DriverCodeText turns those
    // back into the end of the text.
    std::uint32_t code = 0;
    for (unsigned i = 0; i < 4 && text[i] != '\0'; ++i)
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return code;
}

void DriverCodeText(std::uint32_t code, char (&text)[5])
{
    for (unsigned i = 0; i < 4; ++i)
        text[i] = static_cast<char>(code >> (8 * i) & 0xFF);
    text[4] = '\0';
}
} // namespace

CKeyDriver::CKeyDriver(const char* name, CTransformationNode* parent) : CBaseObject(name, parent, 0) {}

CKeyDriver::CKeyDriver(CXMLINode& element, CTransformationNode* parent) : CBaseObject(element, parent, 0)
{
    try
    {
        CXMLINode* channels = element.ExactNode("Channels");
        for (unsigned i = 0; channels && i < channels->NodeNumber(); ++i)
        {
            CXMLINode& channel = *channels->Node(i);
            if (!channel.IsNamed("Channel"))
                continue;
            // Declared inside the loop so that each channel starts from the defaults again and not
            // from the values of the one before.
            char text[5] = {};
            float value = 0, min = 0, max = 100;
            channel.ExactAttribute(text, "FourCC").ExactAttribute(value, "Value");
            channel.ExactAttribute(min, "Min").ExactAttribute(max, "Max");
            const std::uint32_t code = DriverCode(text);
            if (m_channels.count(code) == 0)
                m_channels[code] = SChannel{code, value, min, max};
        }
    }
    catch (NGantrova::IBaseException* e)
    {
        AddAnimatorCaller(*e, *this, __LINE__);
        throw;
    }
}

bool CKeyDriver::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_KEYDRIVER || CBaseObject::WhoAreYou(kind);
}

void CKeyDriver::Save(CXMLONode& element) const
{
    try
    {
        CBaseObject::Save(element);
        // Leaves before the node is added, so a driver without channels writes no empty
        // "Channels".
        if (m_channels.empty())
            return;
        CXMLONode& channels = element.AddNode("Channels");
        for (const auto& [code, channel] : m_channels)
        {
            CXMLONode& node = channels.AddNode("Channel");
            char text[5];
            DriverCodeText(code, text);
            // The last arguments repeat the constructor's defaults, so an attribute left out on
            // saving reads back as the same value.
            node.AddAttribute("FourCC", text, "");
            node.AddAttribute("Value", channel.value, 0.0f);
            node.AddAttribute("Min", channel.min, 0.0f);
            node.AddAttribute("Max", channel.max, 100.0f);
        }
    }
    catch (NGantrova::IBaseException* e)
    {
        AddAnimatorCaller(*e, *this, __LINE__);
        throw;
    }
}

void CKeyDriver::ChannelInfo(unsigned index, unsigned& code, float& min, float& max) const
{
    if (index >= m_channels.size())
    {
        auto* e = new CGenericException(NGantrova::INDEX_OUT_OF_RANGE, kKeyDriverSource, __LINE__);
        e->InfoStream() << "Channel " << index << " of " << m_channels.size() << '\n';
        throw e;
    }
    auto channel = m_channels.begin();
    // The index counts in ascending code order and is walked step by step. Adding a channel with a
    // smaller code shifts the indices after it, so keep codes rather than indices.
    std::advance(channel, index);
    code = channel->second.code;
    min = channel->second.min;
    max = channel->second.max;
}

void CKeyDriver::Value(unsigned code, float value)
{
    *ValueAddress(code) = value;
}

float* CKeyDriver::ValueAddress(unsigned code)
{
    const auto channel = m_channels.find(code);
    // The result is never null, so callers write and read through it unchecked. Unknown codes
    // share the one spare slot, and an address taken before its channel was added goes on pointing
    // there.
    return channel == m_channels.end() ? &m_spare : &channel->second.value;
}

void CKeyDriver::AddChannel(unsigned code, float min, float max)
{
    if (m_channels.count(code) == 0)
        m_channels[code] = SChannel{code, min, min, max};
}
