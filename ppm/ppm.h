// Plain-text PPM ("P3") files: the reader and the writer of the smoothing
// programs' pictures.
#pragma once

#include "raster.h"

inline constexpr int ppm_ok = 0;
inline constexpr int ppm_cannot_open = -1;
inline constexpr int ppm_malformed = -2;
inline constexpr int ppm_no_memory = -3;

// Reads a P3 file into a new raster. The header gives width before height;
// *rows and *cols are stored (height, width) and *raster set only on success.
// A file that is not one complete P3 picture is refused with ppm_malformed:
// the magic word must be exactly "P3" (judged as soon as it differs, so an
// endless first word is refused at once), width and height positive decimal
// integers (optional sign), the maximum value a decimal integer (its value is
// not used), then rows x cols x 3 unsigned decimal samples, each stored modulo
// 256. Whitespace separates items; "#" comments are not recognised; whatever
// follows the last sample is not read. A picture of more than INT32_MAX pixels,
// or one whose memory can't be had, gives ppm_no_memory.
int lee_ppm(const char* path, RowTable* raster, int* rows, int* cols);

// Reads only the magic word and the size line of a P3 file, as lee_ppm does:
// ppm_ok with *rows and *cols (which may be beyond the pixel limit),
// ppm_cannot_open, ppm_malformed, or ppm_no_memory when not even the reading
// block can be had. Tells why lee_ppm gave ppm_no_memory.
int lee_cabecera_ppm(const char* path, int* rows, int* cols);

// Writes the raster as a P3 file with maximum value 255, one text line per
// pixel row, each sample followed by one space. The file appears complete or
// not at all: the text goes to a temporary file beside it that replaces the
// destination only once everything was written and closed. Otherwise the
// result is what creating or truncating the file would give: an existing file
// that may not be written is refused and left alone, one that may keeps its
// permission bits (and its owner, where the caller may give it away), a
// symbolic link stays and its target gets the picture, and a device or pipe is
// written directly. Returns ppm_ok, or ppm_cannot_open when the file can't be
// created, written or put in place, or the memory for writing can't be had.
int escribe_ppm(const char* path, RowTable raster, int rows, int cols);
