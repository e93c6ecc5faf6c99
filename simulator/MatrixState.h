#pragma once

#include <QByteArray>

#include <array>
#include <vector>

namespace sim {

// What a matrix remembers: its routing on three layers, 32 preset scenes and three function
// flags, and what each command does to them. Knows nothing of clients or transports.
class MatrixState
{
public:
    enum Layer { Video = 0, Audio = 1, Composite = 2 };
    static constexpr int MaxChannels = 99; // two-digit fields
    static constexpr int Presets = 32;
    static constexpr int ReportedPresets = 8; // the status reply's preset line

    MatrixState();

    // Shape. A new size starts from the factory state; audio and series keep what fits.
    void setSize(int inputs, int outputs);
    void setAudio(bool audio);
    void setVca(bool vca); // series "VCA": V, A, C independent; otherwise C carries V and A
    int inputs() const { return inputs_; }
    int outputs() const { return outputs_; }
    bool audio() const { return audio_; }
    bool vca() const { return vca_; }

    // Upper-case letter: the layers of the letter take the input (input 0: none); lower-case:
    // they are cleared where that input is routed. Output 0 means every output. Out of range:
    // nothing changes.
    void applyRoute(char letter, int output, int input);
    void storePreset(int preset);  // the routing now, as scene n; out of range: nothing
    void recallPreset(int preset); // a stored scene becomes the routing; otherwise nothing
    void setPresetStored(int preset, bool stored);
    void setFunction(char letter, bool on); // W power saving, O mute (with audio), Q freeze
    void reset();                           // factory state

    int route(Layer layer, int output) const;
    bool presetStored(int preset) const;
    bool powerSaving() const { return powerSaving_; }
    bool mute() const { return mute_; }
    bool freeze() const { return freeze_; }

    // The status reply without its closing "I": preset line, V, A, C sections, flags line.
    QByteArray statusBody() const;

    bool operator==(const MatrixState &o) const;
    bool operator!=(const MatrixState &o) const { return !(*this == o); }

private:
    using Routing = std::array<std::vector<int>, 3>; // [layer][output], 1..outputs, 0 = none
    struct Scene
    {
        bool stored = false;
        Routing routing;
        bool operator==(const Scene &o) const { return stored == o.stored && routing == o.routing; }
    };

    Routing emptyRouting() const;
    void fitShape(Routing &routing) const; // clears what the shape cannot carry
    void fitShape();
    std::vector<int> layersFor(char upperLetter) const;

    int inputs_ = 16;
    int outputs_ = 16;
    bool audio_ = true;
    bool vca_ = false;
    Routing routing_;
    std::array<Scene, Presets + 1> presets_; // 1..32
    bool powerSaving_ = false;
    bool mute_ = false;
    bool freeze_ = false;
};

} // namespace sim
