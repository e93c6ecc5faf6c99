#pragma once

#include "core/CrosspointTable.h"

// One change the routing path makes at one crosspoint, whoever asks for it: a click, the
// channel selection bar, the route box, a take or an undo.
struct RouteRequest
{
    enum class Kind {
        Toggle,     // a click: a routed crosspoint is disconnected, an empty one connected
        Reroute,    // the channel selection bar: a routed crosspoint disconnected, then connected
        Connect,    // the layers connected, whatever the crosspoint carries
        Disconnect, // the layers taken from the crosspoint, as far as it carries them
    };
    Kind kind = Kind::Toggle;
    int output = 0;
    int input = 0;
    core::LayerMask layers = 0;

    bool operator==(const RouteRequest &o) const
    {
        return kind == o.kind && output == o.output && input == o.input && layers == o.layers;
    }
};
