// The entry points of the image files module (liborx_host_images), which
// the host's image formats load on their first use: a writer of the image
// format `format` and the "GENERIC" reader.
#pragma once

class IORXFormatReader;
class IORXFormatWriter;
class IORXSession;

namespace orxhost {

struct ImageFormat {
    const char* name;        // the host's format name
    const char* library;     // the image library's format name
    const char* extensions;  // FILE_EXTENSIONS, first one written
    const char* extension;
};

}  // namespace orxhost

extern "C" {
using OrxhostMakeImageWriter = IORXFormatWriter* (*)(const orxhost::ImageFormat& format,
                                                     IORXSession& session);
using OrxhostMakeImageReader = IORXFormatReader* (*)(IORXSession& session);
IORXFormatWriter* orxhostMakeImageWriter(const orxhost::ImageFormat& format, IORXSession& session);
IORXFormatReader* orxhostMakeImageReader(IORXSession& session);
}
