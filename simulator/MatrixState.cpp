/*
 * Keeps a matrix's routing on three layers, its preset scenes and three flags, and applies each
 * command's effect to them. Routing vectors are indexed by output from 1, slot 0 unused and input
 * 0 meaning none, so each holds outputs_+1 entries. setSize rebuilds them through reset, so a new
 * size loses every route and scene. Turning audio or series off only clears what the new shape
 * cannot carry, in the live routing and in every scene. statusBody turns it all into the status
 * reply text.
 */
#include "simulator/MatrixState.h"

#include <algorithm>

namespace sim {

namespace {

// For example, 3 gives "03" and 12 stays "12". Every channel fits, since MaxChannels is 99.
QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

} // namespace

MatrixState::MatrixState()
{
    reset();
}

void MatrixState::setSize(int inputs, int outputs)
{
    // Out-of-range sizes are clamped, so 0 becomes 1 and 120 becomes 99. Then reset rebuilds the
    // vectors for the new output count.
    inputs_ = std::clamp(inputs, 1, MaxChannels);
    outputs_ = std::clamp(outputs, 1, MaxChannels);
    reset();
}

void MatrixState::setAudio(bool audio)
{
    audio_ = audio;
    fitShape();
}

void MatrixState::setVca(bool vca)
{
    vca_ = vca;
    fitShape();
}

MatrixState::Routing MatrixState::emptyRouting() const
{
    Routing r;
    // All three layers get slots even when audio or series is off; those layers simply stay 0.
    for (auto &layer : r)
        layer.assign(size_t(outputs_) + 1, 0);
    return r;
}

void MatrixState::fitShape(Routing &routing) const
{
    if (!audio_)
        std::fill(routing[Audio].begin(), routing[Audio].end(), 0);
    if (!vca_)
        std::fill(routing[Composite].begin(), routing[Composite].end(), 0);
}

void MatrixState::fitShape()
{
    fitShape(routing_);
    for (auto &p : presets_)
        fitShape(p.routing);
    // Turning audio off also ends mute, since mute is only kept with audio.
    if (!audio_)
        mute_ = false;
}

std::vector<int> MatrixState::layersFor(char upperLetter) const
{
    switch (upperLetter) {
    case 'V':
        return {Video};
    case 'A':
        return audio_ ? std::vector<int>{Audio} : std::vector<int>{};
    case 'C':
        if (vca_)
            return {Composite};
        // Without series VCA, C routes Video and, with audio, Audio too.
        return audio_ ? std::vector<int>{Video, Audio} : std::vector<int>{Video};
    default:
        return {};
    }
}

void MatrixState::applyRoute(char letter, int output, int input)
{
    // Input 0 passes this check, so an upper-case letter with input 0 clears the route.
    if (output < 0 || output > outputs_ || input < 0 || input > inputs_)
        return;
    const bool connect = letter >= 'A' && letter <= 'Z';
    const char upper = connect ? letter : char(letter - 'a' + 'A');
    // Output 0 spans 1..outputs_, which is 1..16 on a 16-output matrix.
    const int from = output == 0 ? 1 : output;
    const int to = output == 0 ? outputs_ : output;
    for (int l : layersFor(upper)) {
        auto &routes = routing_[size_t(l)];
        for (int o = from; o <= to; ++o) {
            if (connect)
                routes[size_t(o)] = input;
            else if (input != 0 && routes[size_t(o)] == input)
                routes[size_t(o)] = 0;
        }
    }
}

void MatrixState::storePreset(int preset)
{
    if (preset >= 1 && preset <= Presets)
        presets_[size_t(preset)] = {true, routing_};
}

void MatrixState::recallPreset(int preset)
{
    // Flags are not part of a scene; only routing is restored.
    if (preset >= 1 && preset <= Presets && presets_[size_t(preset)].stored)
        routing_ = presets_[size_t(preset)].routing;
}

void MatrixState::setPresetStored(int preset, bool stored)
{
    // Unmarking a scene empties it. Marking a scene copies the routing at that moment.
    if (preset >= 1 && preset <= Presets)
        presets_[size_t(preset)] = {stored, stored ? routing_ : emptyRouting()};
}

void MatrixState::setFunction(char letter, bool on)
{
    switch (letter) {
    case 'W':
        powerSaving_ = on;
        break;
    case 'O':
        mute_ = audio_ && on;
        break;
    case 'Q':
        freeze_ = on;
        break;
    default:
        break;
    }
}

// Size, audio and series are kept; only routing, scenes and flags return to their defaults.
void MatrixState::reset()
{
    routing_ = emptyRouting();
    for (auto &p : presets_)
        p = {false, emptyRouting()};
    powerSaving_ = mute_ = freeze_ = false;
}

int MatrixState::route(Layer layer, int output) const
{
    if (layer < Video || layer > Composite || output < 1 || output > outputs_)
        return 0;
    return routing_[size_t(layer)][size_t(output)];
}

bool MatrixState::presetStored(int preset) const
{
    return preset >= 1 && preset <= Presets && presets_[size_t(preset)].stored;
}

QByteArray MatrixState::statusBody() const
{
    QByteArray r = "PST:";
    // Only scenes 1..8 appear, each as "01" or "00" followed by a comma.
    for (int n = 1; n <= ReportedPresets; ++n)
        r += (presets_[size_t(n)].stored ? "01" : "00") + QByteArray(",");
    r += '\r';
    const char letters[3] = {'V', 'A', 'C'};
    // All three rows are written even when audio or series is off; such rows read "00". With 2
    // outputs and V routing 3 and none, the row is "V03,00,\r".
    for (int l = 0; l < 3; ++l) {
        r += letters[l];
        for (int o = 1; o <= outputs_; ++o)
            r += twoDigits(routing_[size_t(l)][size_t(o)]) + ',';
        r += '\r';
    }
    r += '+';
    r += powerSaving_ ? '1' : '0';
    r += '%';
    r += mute_ ? '1' : '0';
    r += '&';
    // With only mute on, the flags line is "+0%1&0\r".
    r += freeze_ ? '1' : '0';
    r += '\r';
    return r;
}

bool MatrixState::operator==(const MatrixState &o) const
{
    return inputs_ == o.inputs_ && outputs_ == o.outputs_ && audio_ == o.audio_ && vca_ == o.vca_
        && routing_ == o.routing_ && presets_ == o.presets_ && powerSaving_ == o.powerSaving_
        && mute_ == o.mute_ && freeze_ == o.freeze_;
}

} // namespace sim
