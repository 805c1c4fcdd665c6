#pragma once

#include "media/gst/gstreamerdevice.h"
#include "media/gst/probes.h"
#include "media/mcicontrol.h"

#include <QSignalSpy>

#include <atomic>
#include <memory>

// A media control on the real device, as the environment configures it,
// that notes when a medium's first sound reaches the output and keeps its
// Done events.
struct ProbedControl
{
    ProbedControl() : control(makeDevice(heard)), done(&control, &MciControl::Done) {}

    void open(const QString &deviceType, const QString &path)
    {
        control.setDeviceType(deviceType);
        control.setFileName(path);
        control.setCommand(QStringLiteral("OPEN"));
    }

    std::atomic<bool> heard = false;  // made first: the device's probe writes it
    MciControl control;
    QSignalSpy done;

private:
    static std::unique_ptr<mci::GstDevice> makeDevice(std::atomic<bool> &heard)
    {
        mci::gst::Probes probes;
        probes.firstAudioBuffer = [&heard] { heard = true; };
        auto device = std::make_unique<mci::GstDevice>(mci::GstDevice::Options::fromEnvironment());
        device->setProbes(std::move(probes));
        return device;
    }
};
