// The host's image file formats, over the image library: writers of the
// raster formats "PNGRASTER", "JPEG", "GIFRASTER", "BMP", "TIFF" and "SGI",
// and the "GENERIC" reader, which reads any image file the library knows
// into a raster.
//
// A writer is opened on a directory (made when missing) and writes each
// feature whose geometry is a raster of one to four 8-bit bands (grey or
// red, green, blue, and an alpha band) as the file "<feature type><ext>" in
// it; <ext> is the format's first file extension, and ".rgba" for "SGI"
// with an alpha band.  The reader is opened on a file and reads it once as
// a raster of 8-bit bands (grey, grey and alpha, RGB, RGBA) named after the
// file, standing for it (storage kind 2), whose source format is the
// library's name of the format in capitals ("PNG", "GIF", ...).
//
// The readers and writers live in the module liborx_host_images.so next to
// the host's library, loaded on the first one asked for: the image library
// and the many libraries it brings are not loaded by translations that read
// and write no images.
#pragma once

namespace orxhost {

class HostSession;

// Registers the formats with the session (a host session does so itself).
void registerImageFormats(HostSession& session);

}  // namespace orxhost
