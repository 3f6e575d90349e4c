#pragma once

#include "BaseObject.h"

#include <cstdint>
#include <map>

// Named float channels that code or scene files set and keyframe curves read as their input. Min and Max are only
// kept and reported; values are not clamped. The driver neither runs in its node's pass nor makes it dynamic.
class CKeyDriver : public CBaseObject
{
public:
    static constexpr const char* kTypeText = ".?AVCKeyDriver@@";

    struct SChannel
    {
        std::uint32_t code;
        float value;
        float min;
        float max;
    };

    CKeyDriver(const char* name, CTransformationNode* parent);
    // "Channels", each "Channel" with "FourCC" (characters in memory order), "Value" (0), "Min" (0), "Max" (100).
    CKeyDriver(CXMLINode& element, CTransformationNode* parent);

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;

    virtual unsigned ChannelCount() const { return static_cast<unsigned>(m_channels.size()); }
    // The index-th channel in code order; INDEX_OUT_OF_RANGE past the last, the outputs left as they were.
    virtual void ChannelInfo(unsigned index, unsigned& code, float& min, float& max) const;
    // A code without a channel writes the spare slot.
    virtual void Value(unsigned code, float value);
    virtual float* ValueAddress(unsigned code);
    // Value and Min start at min; a code that has a channel keeps it as it is.
    virtual void AddChannel(unsigned code, float min, float max);

protected:
    const char* _TypeText() const override { return kTypeText; }

    std::map<std::uint32_t, SChannel> m_channels;
    float m_spare = 0;
};
