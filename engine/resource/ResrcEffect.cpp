/*
 * Checks an effect file held in memory, builds the effect with its variables and animators from
 * it, and advances the running animators over time. The constructor checks only the header and
 * leaves the object suspended; the first Ping loads the rest, and so does a Ping after
 * FreeAnimators has dropped everything. Load runs CheckImage over the whole image before it builds
 * anything, and the resulting SLayout of offsets guides ReadVariables and the creation of the
 * animators. Variables, animators and header queries point into or read from m_image, so those
 * bytes must outlive the object. Each later Ping updates the animators in m_active, which borrows
 * its pointers from the owning map m_animators.
 */
#include "ResrcEffect.h"

#include "BaseException.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcChunk.h"

#include <cstring>
#include <string>

namespace
{
const char* const kEffectSource = "Resource\\ResrcEffect";

// Without a resource manager the clock stands at 0.
unsigned EffectClock()
{
    CResrcManager* manager = CResrcManager::EngineManager();
    return manager ? manager->TimeMs() : 0;
}

// A layer code as text: the first character is in the lowest byte.
std::string EffectCodeText(std::uint32_t code)
{
    std::string text;
    // Shifts by 0, 8, 16 and 24 bits: 0x4E49414D yields the bytes 4D 41 49 4E, the text MAIN.
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>((code >> (8 * i)) & 0xFF);
    return text;
}

// The file name follows the reason directly, so a reason that is not empty has to bring its own
// line break.
[[noreturn]] void EffectRefuse(unsigned id, unsigned line, const std::string& reason, const char* name)
{
    auto* error = new CGenericException(id, kEffectSource, line);
    error->InfoStream() << reason << "File: " << (name ? name : "") << '\n';
    throw error;
}

// The walk of the check: every read is inside the image, or the image is refused (error 4).
class CEffectImageWalk
{
public:
    CEffectImageWalk(const std::uint8_t* image, std::size_t size, const char* name)
        : m_image(image), m_size(size), m_name(name)
    {
    }

    std::uint32_t WordAt(std::size_t offset, std::size_t end, const char* what) const
    {
        // Compares against end - 4 instead of adding to the offset, so a huge offset cannot wrap
        // round; the test of end < 4 keeps the subtraction valid. With an end of 100 the last
        // offset accepted is 96.
        if (end < 4 || offset > end - 4)
            EffectRefuse(NGantrova::INVALID_FILE, __LINE__, std::string(what) + "\n", m_name);
        return NResrcChunk::WordAt(m_image + offset);
    }

    // A chunk at the offset: its payload's offset and size. A wrong tag is refused without a reason.
    void Chunk(std::size_t offset, std::uint32_t tag, std::size_t& payload, std::size_t& payloadSize) const
    {
        if (m_size < 8 || offset > m_size - 8)
            EffectRefuse(NGantrova::INVALID_FILE, __LINE__, "Chunk head past the end of the file\n", m_name);
        if (NResrcChunk::WordAt(m_image + offset) != tag)
            EffectRefuse(NGantrova::INVALID_FILE, __LINE__, "", m_name);
        const std::uint32_t size = NResrcChunk::WordAt(m_image + offset + 4);
        // The stored size counts the 8 bytes of tag and size as well, so anything smaller is
        // impossible. A chunk of size 24 at offset 100 has its payload at 108, 16 bytes long.
        if (size < 8)
            EffectRefuse(NGantrova::INVALID_FILE, __LINE__,
                         "Chunk " + EffectCodeText(tag) + " of size " + std::to_string(size) + "\n", m_name);
        // The offset is at most m_size - 8 by now, so the subtraction cannot wrap.
        if (size > m_size - offset)
            EffectRefuse(NGantrova::INVALID_FILE, __LINE__,
                         "Chunk " + EffectCodeText(tag) + " reaches past the end of the file\n", m_name);
        payload = offset + 8;
        payloadSize = size - 8;
    }

    const char* Name() const { return m_name; }
    std::size_t Size() const { return m_size; }

private:
    const std::uint8_t* m_image;
    std::size_t m_size;
    const char* m_name;
};

// Has the interpreter check a program against the word count of each variable. The offset and size
// must come from a checked chunk; a refusal gets the file name added and goes on as the same
// exception object.
void EffectCheckProgram(const std::uint8_t* image, std::size_t offset, std::size_t size,
                        const std::vector<unsigned>& storage, const char* name)
{
    try
    {
        CREAInterpreter::CheckProgram(image + offset, size, storage.data(), static_cast<unsigned>(storage.size()));
    }
    catch (CBaseException* e)
    {
        e->InfoStream() << "File: " << (name ? name : "") << '\n';
        throw;
    }
}
} // namespace

// Keeps a pointer to the reader's current position and the bytes remaining, without copying them.
// Starting suspended is what makes the first Ping call Load.
CResrcEffect::CResrcEffect(const char* name, CByteReader& cursor)
    : CBaseResrc(name, FLAG_SUSPENDED), m_image(cursor.Current()), m_lastPing(EffectClock()), m_size(cursor.Remaining())
{
    CheckFrame(m_image, m_size, name);
}

CBaseResrc* CResrcEffect::Create(ArchiveHandle archive, const char* name, void*)
{
    // Effects exist only while the interpreter does, which comes with the engine's 3D part.
    if (!EngineState().effectInterpreter)
        EffectRefuse(NGantrova::NOT_INITIALIZED, __LINE__, "No effect interpreter: the engine runs without 3D\n", name);
    return NResrcChunk::CreateMapped<CResrcEffect>(archive, name);
}

CResrcEffect::~CResrcEffect()
{
    FreeAnimators();
}

// Checks the header alone: tag, version, number of texture parameters and length of the effect
// body. Each size test stands before the read it protects, so even an empty file is refused
// without touching a byte.
void CResrcEffect::CheckFrame(const std::uint8_t* image, std::size_t size, const char* name)
{
    if (size < 4 || NResrcChunk::WordAt(image) != kFileTag)
        EffectRefuse(NGantrova::INVALID_FILE, __LINE__, "", name);
    if (size < 8 || NResrcChunk::WordAt(image + 4) != kVersion)
        EffectRefuse(NGantrova::INVALID_VERSION, __LINE__, "", name);
    if (size < kHeaderSize)
        EffectRefuse(NGantrova::INVALID_FILE, __LINE__, "Effect header cut at " + std::to_string(size) + " bytes\n",
                     name);
    const std::uint32_t textures = NResrcChunk::WordAt(image + 0x0C);
    if (textures > kMaxTextureParameters)
        EffectRefuse(NGantrova::INVALID_FILE, __LINE__, std::to_string(textures) + " texture parameters\n", name);
    const std::uint32_t length = NResrcChunk::WordAt(image + 0x30);
    // The size is at least kHeaderSize here, so the subtraction is valid, and the body is known to
    // end inside the image before its length is used.
    if (length > size - kHeaderSize)
        EffectRefuse(NGantrova::INVALID_FILE, __LINE__,
                     "Effect body of " + std::to_string(length) + " bytes reaches past the end of the file\n", name);
}

// Walks the whole image without building anything and returns offsets into it. It is static and
// repeats the header check, so it does not depend on a constructed object.
CResrcEffect::SLayout CResrcEffect::CheckImage(const std::uint8_t* image, std::size_t size,
                                               const CREAInterpreter& interpreter, const char* name)
{
    CheckFrame(image, size, name);
    SLayout layout;
    const CEffectImageWalk walk(image, size, name);
    // The effect body follows the header, and what comes next decides the kind of file: without a
    // variable list the layout is returned empty, and Load then makes the effect alone, with no
    // animators.
    std::size_t cursor = kHeaderSize + NResrcChunk::WordAt(image + 0x30);
    if (walk.WordAt(cursor, size, "No word after the effect body") != kVariableListTag)
        return layout;
    layout.hasVariables = true;

    std::size_t payload = 0, payloadSize = 0;
    walk.Chunk(cursor, kVariableListTag, payload, payloadSize);
    const std::size_t listEnd = payload + payloadSize;
    std::vector<unsigned> storage;
    // A record is a name and a flags word, followed by a value only when the flags ask for one. A
    // zero in place of a name ends the list and has no flags word after it.
    for (std::size_t at = payload;;)
    {
        SLayout::SVariable variable{};
        variable.record = at;
        variable.name = walk.WordAt(at, listEnd, "Variable list not ended inside its chunk");
        if (variable.name == 0)
            break;
        variable.flags = walk.WordAt(at + 4, listEnd, "Variable record not ended inside its chunk");
        at += 8;
        const unsigned type = variable.flags & CREAInterpreter::TYPE_MASK;
        if (type > CREAInterpreter::TYPE_VECTOR)
            EffectRefuse(NGantrova::INVALID_FILE, __LINE__,
                         "Variable " + EffectCodeText(variable.name) + " of type " + std::to_string(type) + "\n", name);
        const unsigned words = CREAInterpreter::TypeSize(type);
        if (variable.flags & CREAInterpreter::FLAG_ENGINE)
        {
            const EffectVariable* engine = interpreter.FindVariable(variable.name);
            if (!engine)
                EffectRefuse(NGantrova::FOURCC_NOT_FOUND, __LINE__,
                             "Variable " + EffectCodeText(variable.name) + " is not an engine variable.\n", name);
            // An engine variable keeps its value in the interpreter, so it takes no storage here
            // and counts with the engine's size. The file may declare it smaller, but not larger.
            variable.words = CREAInterpreter::TypeSize(engine->flags & CREAInterpreter::TYPE_MASK);
            if (words > variable.words)
                EffectRefuse(NGantrova::INVALID_FILE, __LINE__,
                             "Variable " + EffectCodeText(variable.name) +
                                 " is declared larger than the engine variable\n",
                             name);
            variable.storage = 0;
        }
        else
        {
            variable.words = words;
            // Own variables are packed one after another, measured in words: sizes of 1, 4 and 1
            // get storage 0, 1 and 5, for a total of 6.
            variable.storage = layout.storageWords;
            layout.storageWords += words;
        }
        if (variable.flags & (CREAInterpreter::FLAG_INLINE | CREAInterpreter::FLAG_CONSTANT))
        {
            // The flags word was just read inside the list, so the position cannot be past listEnd
            // and the subtraction does not wrap.
            if (std::size_t(words) * 4 > listEnd - at)
                EffectRefuse(NGantrova::INVALID_FILE, __LINE__,
                             "Value of variable " + EffectCodeText(variable.name) + " not inside its chunk\n", name);
            variable.value = at;
            at += std::size_t(words) * 4;
        }
        // Engine variables are entered too, so an index into this list is the same as an index
        // into layout.variables and later into m_variables.
        storage.push_back(variable.words);
        layout.variables.push_back(variable);
    }
    // Continues at the end of the chunk, not behind the closing zero, so spare bytes at the end of
    // the list are skipped.
    cursor = listEnd;

    // Each animator is four chunks in a fixed order, and each starts where the previous one ends.
    // A zero word in place of the next tag ends the list; running out of file without it is
    // refused.
    while (walk.WordAt(cursor, size, "Animator list not ended by a zero") != 0)
    {
        SLayout::SAnimator animator{};
        walk.Chunk(cursor, kAnimatorTag, animator.ani, animator.aniSize);
        cursor = animator.ani + animator.aniSize;
        walk.Chunk(cursor, kTriggerTag, animator.triggers, animator.triggersSize);
        cursor = animator.triggers + animator.triggersSize;
        walk.Chunk(cursor, kInitTag, animator.init, animator.initSize);
        cursor = animator.init + animator.initSize;
        walk.Chunk(cursor, kMainTag, animator.main, animator.mainSize);
        cursor = animator.main + animator.mainSize;

        const std::size_t aniEnd = animator.ani + animator.aniSize;
        if (animator.aniSize < 8)
            EffectRefuse(NGantrova::INVALID_FILE, __LINE__, "Animator chunk without its id and duration\n", name);
        // The technique list starts behind the id and duration, 8 bytes in, and must have its
        // closing zero inside the chunk. A chunk of exactly 8 bytes is therefore refused.
        for (std::size_t at = animator.ani + 8;; at += 4)
            if (walk.WordAt(at, aniEnd, "Technique list not ended inside its chunk") == 0)
                break;
        const std::size_t triggersEnd = animator.triggers + animator.triggersSize;
        // Triggers are pairs of words ended by a single zero word, so the second word is checked
        // only when the first is not zero.
        for (std::size_t at = animator.triggers;; at += 8)
        {
            if (walk.WordAt(at, triggersEnd, "Trigger list not ended inside its chunk") == 0)
                break;
            walk.WordAt(at + 4, triggersEnd, "Trigger list not ended inside its chunk");
        }
        // Both programs are checked after the variable list is complete, because they are checked
        // against the sizes of all variables.
        EffectCheckProgram(image, animator.init, animator.initSize, storage, name);
        EffectCheckProgram(image, animator.main, animator.mainSize, storage, name);
        layout.animators.push_back(animator);
    }
    return layout;
}

// Builds everything from the image. A refusal by CheckImage comes before anything is made, so that
// handler only adds its place; a failure later has to undo a half-built effect. Either way the
// object stays suspended, and the next Ping tries again.
void CResrcEffect::Load()
{
    CREAInterpreter* interpreter = EngineState().effectInterpreter;
    if (!interpreter)
        EffectRefuse(NGantrova::NOT_INITIALIZED, __LINE__, "No effect interpreter: the engine runs without 3D\n",
                     ResrcName());
    SLayout layout;
    try
    {
        layout = CheckImage(m_image, m_size, *interpreter, ResrcName());
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kEffectSource, __LINE__);
        throw;
    }
    try
    {
        m_effect = CDXAutoPtrD3DXEffect(m_image + kHeaderSize, NResrcChunk::WordAt(m_image + 0x30), 0);
        if (layout.hasVariables)
        {
            ReadVariables(layout, *interpreter);
            for (const SLayout::SAnimator& part : layout.animators)
            {
                // The animator gets pointers straight into the image, and the unique pointer holds
                // it until it is in the map, so an exception from ChooseTechnique does not leak
                // it.
                auto animator = std::make_unique<CResrcEffectAnimator>(m_image + part.ani, m_image + part.triggers,
                                                                       m_image + part.init, m_image + part.main, this);
                animator->ChooseTechnique();
                // A repeated id replaces the earlier animator: the slot is a reference into the
                // map, so the old one is deleted and the new one put in its place. The two
                // pointers below then move to the new one, and after the loop they name the last
                // animator of the file.
                CResrcEffectAnimator*& slot = m_animators[animator->Id()];
                delete slot;
                slot = animator.release();
                m_techniqueAnimator = slot;
                m_defaultAnimator = slot;
            }
            m_active.reserve(m_animators.size() + 1);
            if (m_defaultAnimator)
            {
                AppendActive(m_defaultAnimator);
                m_defaultAnimator->Start(EffectClock());
            }
        }
        // Cleared only once everything stands, so an effect counts as loaded only when it is
        // complete.
        ClearFlag(FLAG_SUSPENDED);
    }
    catch (CBaseException* e)
    {
        // Frees what was built so far and sets the suspended flag before the exception goes on.
        FreeAnimators();
        e->AddCaller(kEffectSource, __LINE__);
        e->InfoStream() << "File: " << (ResrcName() ? ResrcName() : "") << '\n';
        throw;
    }
    catch (...)
    {
        FreeAnimators();
        throw;
    }
}

// Fills m_variables in the order of the layout, which is the order the programs were checked
// against. Arrays get at least one element, so an empty list still yields a valid pointer.
void CResrcEffect::ReadVariables(const SLayout& layout, CREAInterpreter& interpreter)
{
    m_variableCount = static_cast<unsigned>(layout.variables.size());
    m_variables = std::make_unique<EffectVariable[]>(m_variableCount ? m_variableCount : 1);
    // Storage starts at zero rather than undefined: an animator's start pushes it into the effect.
    m_storage = std::make_unique<float[]>(layout.storageWords ? layout.storageWords : 1);
    for (unsigned i = 0; i < m_variableCount; ++i)
    {
        const SLayout::SVariable& from = layout.variables[i];
        EffectVariable& variable = m_variables[i];
        variable.name = from.name;
        variable.flags = from.flags;
        // Own values all lie in the single block m_storage, which frees them together, so no
        // variable may free its value by itself.
        variable.ownsStorage = false;
        if (from.flags & CREAInterpreter::FLAG_ENGINE)
        {
            // The value pointer comes from the interpreter here, so the variable does not use
            // m_storage, and a value given in the file for it is not copied.
            if (!interpreter.GetVariable(from.name, &variable.value))
            {
                auto* error = new CGenericException(NGantrova::FOURCC_NOT_FOUND, kEffectSource, __LINE__);
                error->InfoStream() << "Variable " << EffectCodeText(from.name) << " is not an engine variable.\n";
                throw error;
            }
            continue;
        }
        variable.value = m_storage.get() + from.storage;
        // An offset of 0 means no value in the file, which is unambiguous because the header lies
        // there; such a variable keeps its zeros.
        if (from.value)
            std::memcpy(variable.value, m_image + from.value, std::size_t(from.words) * 4);
    }
}

void CResrcEffect::AppendActive(CResrcEffectAnimator* animator)
{
    m_active.push_back(animator);
}

// Loads the effect if it is suspended, then advances it at most once per clock value, however many
// users ping it in that time. The time is taken before loading, so a long load shows up in the
// next step.
void CResrcEffect::Ping()
{
    const unsigned now = EffectClock();
    if (_IsSuspended())
        Load();
    if (now == m_lastPing)
        return;
    ++m_pings;
    // The header word at 0x08 is the longest pause an effect survives. With 500, a ping 400 ms
    // after the last one carries on, while one after 500 ms stops everything and starts the
    // default animator afresh. Unsigned subtraction keeps the gap right when the clock wraps: 5 -
    // 0xFFFFFFFB is 10.
    if (now - m_lastPing >= NResrcChunk::WordAt(m_image + 0x08))
    {
        for (CResrcEffectAnimator* animator : m_active)
            animator->Stop();
        m_active.clear();
        if (m_defaultAnimator)
        {
            AppendActive(m_defaultAnimator);
            m_defaultAnimator->Start(now);
            m_techniqueAnimator = m_defaultAnimator;
        }
    }
    // Goes by index because erasing moves the following animators up: after an erase the same
    // index already names the next one. An animator whose Update returns false is only taken off
    // the list; the map still owns it.
    for (std::size_t i = 0; i < m_active.size();)
        if (m_active[i]->Update(now))
            ++i;
        else
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
    m_lastPing = now;
}

bool CResrcEffect::StartAnimator(std::uint32_t id)
{
    // An unknown id is refused before anything is stopped, so the running animators carry on.
    // While nothing is loaded the map is empty and every id is unknown.
    CResrcEffectAnimator* animator = Animator(id);
    if (!animator)
        return false;
    for (CResrcEffectAnimator* active : m_active)
        active->Stop();
    m_active.clear();
    m_defaultAnimator = animator;
    return true;
}

// Used by the destructor and by a failed Load, so it must cope with a half-built state. The active
// list and the two single pointers own nothing and are cleared along with the animators they point
// to; the suspended flag then makes the next Ping rebuild from the image.
void CResrcEffect::FreeAnimators()
{
    for (auto& [id, animator] : m_animators)
        delete animator;
    m_animators.clear();
    m_active.clear();
    m_techniqueAnimator = nullptr;
    m_defaultAnimator = nullptr;
    m_variables.reset();
    m_storage.reset();
    m_variableCount = 0;
    m_effect.Release();
    SetFlag(FLAG_SUSPENDED);
}

CResrcEffectAnimator* CResrcEffect::Animator(std::uint32_t id) const
{
    auto it = m_animators.find(id);
    return it == m_animators.end() ? nullptr : it->second;
}

unsigned CResrcEffect::TextureParameterCount() const
{
    // Read from the file header, so it works while the effect is suspended too; CheckFrame has
    // limited it to kMaxTextureParameters.
    return NResrcChunk::WordAt(m_image + 0x0C);
}

std::uint32_t CResrcEffect::TextureParameterName(unsigned i) const
{
    // The names are consecutive words from 0x10 on, so i = 2 reads the word at 0x18; an index at
    // or past the maximum gives 0.
    return i < kMaxTextureParameters ? NResrcChunk::WordAt(m_image + 0x10 + 4 * i) : 0;
}

std::uint32_t CResrcEffect::Technique() const
{
    // Gives 0 when no animator is loaded, as for a file without a variable list.
    return m_techniqueAnimator ? m_techniqueAnimator->Technique() : 0;
}
