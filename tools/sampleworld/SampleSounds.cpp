// The sample world's sounds: short tones written as 16-bit mono PCM WAV files and the two ini files of the sound
// catalogue that name them, so that the windowed program has music, atmospheres, jingles and effects to play, and
// the clicks of the sound buttons.
#include "SampleWorld.h"

#include "PcmWave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace NSampleWorld
{
namespace
{
constexpr int kRate = 11025;
constexpr double kPi = 3.14159265358979323846;

// A note of a piece: its pitches sounding together and its length.
struct SNote
{
    std::vector<double> hz;
    int milliseconds;
};

// The notes one after the other at the peak amplitude, each with a short rise and fall so that nothing clicks.
std::string Wave(const std::vector<SNote>& notes, double amplitude)
{
    std::vector<std::int16_t> samples;
    for (const SNote& note : notes)
    {
        const int frames = kRate * note.milliseconds / 1000;
        const int edge = std::min(frames / 4, kRate / 100);
        for (int f = 0; f < frames; ++f)
        {
            double value = 0.0;
            for (double hz : note.hz)
                value += std::sin(2.0 * kPi * hz * f / kRate);
            const double envelope = f < edge ? double(f) / edge : f >= frames - edge ? double(frames - f) / edge : 1.0;
            value *= amplitude * envelope / static_cast<double>(note.hz.empty() ? 1 : note.hz.size());
            samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        }
    }
    const std::vector<std::uint8_t> file = PcmWaveFile(samples, 1, kRate);
    return std::string(file.begin(), file.end());
}

// One set of the catalogue: its section, one file, its volume and fades.
std::string Set(const char* section, const char* folder, const char* file, int volume, int fadeIn, int fadeOut)
{
    return std::string("[") + section + "]\r\nCount=1\r\nDirectory=" + folder + "\r\nSound0=" + file +
           "\r\nVolume0=" + std::to_string(volume) + "\r\nFadeIn=" + std::to_string(fadeIn) +
           "\r\nFadeOut=" + std::to_string(fadeOut) + "\r\n";
}
} // namespace

std::map<std::string, std::string> SoundFiles()
{
    std::map<std::string, std::string> files;
    const double c = 261.63, d = 293.66, e = 329.63, f = 349.23, g = 392.0, a = 440.0, low = 110.0;
    // The front end's own title music: a wave file under the name the menus play.
    files["music/mainmenu/menue.mp3"] = Wave({{{c, g}, 800}, {{e, c * 2}, 800}, {{g, d * 2}, 800}}, 0.35);
    files["music/menu.wav"] = Wave({{{c, e, g}, 1000}, {{f, a}, 1000}, {{g, d * 2}, 1000}, {{c, e, g}, 1000}}, 0.4);
    files["music/stadt.wav"] =
        Wave({{{c}, 375}, {{e}, 375}, {{g}, 375}, {{e}, 375}, {{f}, 375}, {{d}, 375}, {{c, g}, 750}}, 0.4);
    files["music/seekarte.wav"] = Wave({{{a / 2, e}, 750}, {{d, f}, 750}, {{e, g}, 750}, {{a / 2, e}, 750}}, 0.35);
    files["music/stadt_atmo.wav"] = Wave({{{low, low * 1.5}, 3000}}, 0.2);
    files["music/seekarte_atmo.wav"] = Wave({{{low * 0.75, low}, 3000}}, 0.2);
    files["music/jingle.wav"] = Wave({{{g}, 200}, {{c * 2}, 200}, {{e * 2, g * 2}, 600}}, 0.4);
    files["sfx/click.wav"] = Wave({{{1200.0}, 80}}, 0.5);
    files["sfx/schuss.wav"] = Wave({{{90.0, 140.0}, 300}}, 0.6);
    files["sfx/einschlag.wav"] = Wave({{{300.0, 470.0}, 300}}, 0.4);
    // The in-game controller's sound for a purchase the player cannot pay.
    files["sfx/nomoney.wav"] = Wave({{{150.0, 160.0}, 250}}, 0.5);
    // The sound buttons' clicks, each a short tick of its own pitch.
    for (int n = 1; n <= 7; ++n)
        files["sfx/Clicks/Soundbutton" + std::to_string(n) + ".wav"] = Wave({{{600.0 + 150.0 * n}, 30 + 5 * n}}, 0.5);

    std::string music = Set("STREAM_TYP_MAINMENU", "music", "menu.wav", 90, 200, 200);
    for (const char* town : {"STREAM_TYP_STADT_ENGLAND", "STREAM_TYP_STADT_SPANIEN", "STREAM_TYP_STADT_HOLLAND",
                             "STREAM_TYP_STADT_FRANKREICH", "STREAM_TYP_STADT_PIRAT", "STREAM_TYP_STADT_SPIELER"})
        music += Set(town, "music", "stadt.wav", 80, 200, 200);
    music += Set("STREAM_TYP_SEEKARTE", "music", "seekarte.wav", 80, 200, 200);
    music += Set("STREAM_TYP_STADT_ATMO", "music", "stadt_atmo.wav", 60, 250, 250);
    music += Set("STREAM_TYP_SEEKARTE_ATMO", "music", "seekarte_atmo.wav", 60, 250, 250);
    music += Set("STREAM_TYP_STADT_JINGLE", "music", "jingle.wav", 90, 0, 0);
    music += Set("STREAM_TYP_SEEKARTE_JINGLE", "music", "jingle.wav", 90, 0, 0);
    files["music/music.ini"] = music;

    std::string sound;
    for (const char* event :
         {"SFX_TYP_EREIGNIS_CHRONIK", "SFX_TYP_EREIGNIS_KONVOI_ANLEGEN", "SFX_TYP_EREIGNIS_REPARATUR_BEENDET",
          "SFX_TYP_EREIGNIS_GELD_PLUS", "SFX_TYP_EREIGNIS_GELD_MINUS", "SFX_TYP_EREIGNIS_SEESCHLACHT_GEWINN",
          "SFX_TYP_EREIGNIS_STADTSCHLACHT_GEWINN", "SFX_TYP_EREIGNIS_LOGBUCH"})
        sound += Set(event, "sfx", "click.wav", 100, 0, 0);
    sound += Set("SFX_TYP_SEESCHLACHT_SCHUSS", "sfx", "schuss.wav", 100, 0, 0);
    sound += Set("SFX_TYP_SEESCHLACHT_EINSCHLAG_WASSER", "sfx", "einschlag.wav", 80, 0, 0);
    files["sfx/sound.ini"] = sound;
    return files;
}
} // namespace NSampleWorld
