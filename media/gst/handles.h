#pragma once

#include <gst/gst.h>

#include <memory>

// Owners for GStreamer and GLib pointers. Every reference the device takes is
// held by one of these; nothing else in media/gst/ calls an unref.
namespace mci::gst {

struct ObjectUnref
{
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct MessageUnref
{
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};
struct CapsUnref
{
    void operator()(GstCaps *caps) const { gst_caps_unref(caps); }
};
struct SampleUnref
{
    void operator()(GstSample *sample) const { gst_sample_unref(sample); }
};
struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
struct GFree
{
    void operator()(gpointer memory) const { g_free(memory); }
};

using ElementPtr = std::unique_ptr<GstElement, ObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, ObjectUnref>;
using PadPtr = std::unique_ptr<GstPad, ObjectUnref>;
using FactoryPtr = std::unique_ptr<GstElementFactory, ObjectUnref>;
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;
using CapsPtr = std::unique_ptr<GstCaps, CapsUnref>;
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using CharPtr = std::unique_ptr<gchar, GFree>;

// A top-level pipeline: brought down to NULL before its last reference goes,
// which also joins its streaming threads. Anything the streaming threads use
// must therefore outlive the PipelinePtr that owns the pipeline.
struct PipelineRelease
{
    void operator()(GstElement *pipeline) const
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};
using PipelinePtr = std::unique_ptr<GstElement, PipelineRelease>;

// Takes a fresh element from its factory; the floating reference is sunk so
// that the pointer is an ordinary owner, whether or not a bin adds it later.
inline ElementPtr makeElement(const char *factory, const char *name = nullptr)
{
    GstElement *element = gst_element_factory_make(factory, name);
    if (element)
        gst_object_ref_sink(element);
    return ElementPtr(element);
}

}  // namespace mci::gst
