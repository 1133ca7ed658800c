#pragma once

#include "vrml/vrmlwarning.h"
#include "vrmlprepare.h"

#include <vector>

class SoNode;

// What a VRML browser sends as it shows a scene's first frame, sent once to the scene just read:
// TimeSensors that run at that time start (isActive, time, cycleTime and fraction_changed 0), a
// ProximitySensor around the viewer's first place tells it (isActive, enterTime, position_changed,
// orientation_changed), a VisibilitySensor whose box is in view turns active; the events travel
// along the file's routes, interpolators answer set_fraction, and exposed fields take their values
// and pass them on. Time stands still after that: the scene shows its state at start-up, the same
// every time it is read.
//
// All of it happens at one time stamp: each event out is sent once at most, so that routes in a
// cycle end, and past limits.maxEvents events the rest goes with a warning.
struct VrmlEventContext
{
    QString name;         // the file, for messages
    double now = 0;       // the time (seconds since 1970) the scene starts at
    int maxEvents = 0;    // events delivered along routes
    qint64 maxValues = 0; // values those events carry together
};

void sendStartEvents(SoNode *root, const std::vector<VrmlRoute> &routes, const VrmlEventContext &context,
                     VrmlWarnings &warnings);
