#pragma once

// An effect of the Direct3D layer with its typed variables and the animators whose programs change its
// parameters over time. It is driven by pings: the first loads it, a pause restarts it, every ping advances it.

#include "BaseResrc.h"
#include "ByteReader.h"
#include "DXAPDirect3DX.h"
#include "REAInterpreter.h"
#include "ResrcEffectAnimator.h"
#include "ResrcManager.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CResrcEffect : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 4;
    static constexpr std::uint32_t kFileTag = 0x20204658;
    static constexpr std::uint32_t kVersion = 0x312E3032;
    static constexpr std::uint32_t kVariableListTag = 0x5641524C;
    static constexpr std::uint32_t kAnimatorTag = 0x20414E49;
    static constexpr std::uint32_t kTriggerTag = 0x54524947;
    static constexpr std::uint32_t kInitTag = 0x494E4954;
    static constexpr std::uint32_t kMainTag = 0x4D41494E;
    static constexpr std::size_t kHeaderSize = 0x34;
    static constexpr unsigned kMaxTextureParameters = 8;

    // Where the check found the parts of an image; offsets are from the image's start.
    struct SLayout
    {
        struct SVariable
        {
            std::uint32_t name;
            std::uint32_t flags;
            std::size_t record; // the record's name word
            std::size_t value;  // the inline value, 0 for none
            unsigned storage;   // the first word in the storage block; engine variables have none
            unsigned words;     // what the variable's storage holds
        };
        struct SAnimator
        {
            std::size_t ani, triggers, init, main; // payloads, after each chunk's tag and size
            std::size_t aniSize, triggersSize, initSize, mainSize;
        };
        bool hasVariables = false;
        std::vector<SVariable> variables;
        unsigned storageWords = 0;
        std::vector<SAnimator> animators;
    };

    // Checks the tag and version and leaves the effect suspended; the image stays mapped as long as the effect.
    CResrcEffect(const char* name, CByteReader& cursor);
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);
    ~CResrcEffect() override;

    CResrcEffect(const CResrcEffect&) = delete;
    CResrcEffect& operator=(const CResrcEffect&) = delete;

    void Ping() override;

    // The frame: tag (error 4), version (error 3), texture parameters and the effect body inside the image.
    static void CheckFrame(const std::uint8_t* image, std::size_t size, const char* name);
    // The frame and everything after it, against the engine variables of the interpreter; nothing is read
    // past the image, and every program stays inside its chunk and its operands' storage.
    static SLayout CheckImage(const std::uint8_t* image, std::size_t size, const CREAInterpreter& interpreter,
                              const char* name);

    void Load();
    bool StartAnimator(std::uint32_t id);
    void FreeAnimators();

    // What the scene graph reads.
    ID3DXEffect* Effect() const { return m_effect.Get(); }
    const CDXAutoPtrD3DXEffect& EffectHolder() const { return m_effect; }
    unsigned TextureParameterCount() const;
    std::uint32_t TextureParameterName(unsigned i) const;
    // The technique animator's chosen technique, 0 for none.
    std::uint32_t Technique() const;

    CResrcEffectAnimator* TechniqueAnimator() const { return m_techniqueAnimator; }
    CResrcEffectAnimator* DefaultAnimator() const { return m_defaultAnimator; }
    const std::vector<CResrcEffectAnimator*>& ActiveAnimators() const { return m_active; }
    CResrcEffectAnimator* Animator(std::uint32_t id) const;
    std::size_t AnimatorCount() const { return m_animators.size(); }
    unsigned VariableCount() const { return m_variableCount; }
    EffectVariable* Variables() const { return m_variables.get(); }
    const std::uint8_t* Image() const { return m_image; }
    unsigned LastPing() const { return m_lastPing; }
    unsigned PingCount() const { return m_pings; }

private:
    friend class CResrcEffectAnimator;

    void ReadVariables(const SLayout& layout, CREAInterpreter& interpreter);
    void AppendActive(CResrcEffectAnimator* animator);
    void SetTechniqueAnimator(CResrcEffectAnimator* animator) { m_techniqueAnimator = animator; }

    const std::uint8_t* m_image;
    unsigned m_lastPing;
    CDXAutoPtrD3DXEffect m_effect;
    std::map<std::uint32_t, CResrcEffectAnimator*> m_animators;
    std::vector<CResrcEffectAnimator*> m_active;
    CResrcEffectAnimator* m_techniqueAnimator = nullptr;
    CResrcEffectAnimator* m_defaultAnimator = nullptr;
    unsigned m_variableCount = 0;
    std::unique_ptr<EffectVariable[]> m_variables;
    std::unique_ptr<float[]> m_storage;
    std::size_t m_size;
    unsigned m_pings = 0;
};
