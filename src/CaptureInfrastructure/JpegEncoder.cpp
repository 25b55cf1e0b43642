/*
 * Encodes rows of 4-byte pixels as JPEG through libjpeg, which is loaded at run time. encodeJpeg
 * loads the library, runs runJpeg on a zeroed JpegJob, copies the in-memory output into a
 * QByteArray and frees the library's buffer. runJpeg sets its own error handlers, so a libjpeg
 * error longjmps back to its setjmp point, destroys the compressor and returns false. An empty
 * result also counts as failure.
 */
#include "CaptureInfrastructure/JpegEncoder.h"

#include "CaptureInfrastructure/JpegLibrary.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace vimble {
namespace {

// The standard manager comes first so that onJpegError can cast info->err back to the whole struct
// and reach the jump buffer.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Drops libjpeg's messages instead of letting them be printed.
void onJpegMessage(j_common_ptr) {}

// Kept apart from C++ objects with destructors: libjpeg reports errors by longjmp.
struct JpegJob {
    jpeg_compress_struct info;
    JpegErrorManager errors;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
};

bool runJpeg(const JpegLibrary& jpeg, JpegJob& job, const PixelRows& rows, int quality) {
    jpeg_compress_struct& info = job.info;
    info.err = jpeg.jpeg_std_error(&job.errors.base);
    job.errors.base.error_exit = onJpegError;
    job.errors.base.output_message = onJpegMessage;
    // This must run before any libjpeg call that can fail; after a jump, output may already hold a
    // buffer, which encodeJpeg frees.
    if (setjmp(job.errors.jump) != 0) {
        jpeg.jpeg_destroy_compress(&info);
        return false;
    }
    jpeg.jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
    jpeg.jpeg_mem_dest(&info, &job.output, &job.outputSize);

    info.image_width = JDIMENSION(rows.width);
    info.image_height = JDIMENSION(rows.height);
    info.input_components = 4;
    // JPEG has no alpha, so the fourth byte is skipped in both layouts.
    if (rows.layout.redFirst) {
        info.in_color_space = rows.layout.hasAlpha ? JCS_EXT_RGBA : JCS_EXT_RGBX;
    } else {
        info.in_color_space = rows.layout.hasAlpha ? JCS_EXT_BGRA : JCS_EXT_BGRX;
    }
    jpeg.jpeg_set_defaults(&info);
    jpeg.jpeg_set_colorspace(&info, JCS_YCbCr);
    jpeg.jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = FALSE; // one pass: the hot path favours speed
    info.smoothing_factor = 0;
    info.restart_interval = 0;
    info.write_JFIF_header = TRUE;
    info.density_unit = 1; // dots per inch
    info.X_density = 72;
    info.Y_density = 72;
    // These override what jpeg_set_defaults and jpeg_set_colorspace put in comp_info: luma 2x2
    // against chroma 1x1 gives 4:2:0.
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }

    jpeg.jpeg_start_compress(&info, TRUE);
    // Each row is addressed as next_scanline times bytesPerRow, so any padding at row ends is
    // skipped.
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(rows.bits +
                                         qsizetype(info.next_scanline) * rows.layout.bytesPerRow);
        jpeg.jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg.jpeg_finish_compress(&info);
    jpeg.jpeg_destroy_compress(&info);
    return true;
}

} // namespace

ImageExportResult<QByteArray> encodeJpeg(const PixelRows& rows, int quality) {
    const JpegLibrary* jpeg = JpegLibrary::load();
    if (jpeg == nullptr) {
        return ImageExportError::encodingFailed;
    }
    JpegJob job{};
    const bool ok = runJpeg(*jpeg, job, rows, quality);
    QByteArray bytes;
    if (ok && job.output != nullptr && job.outputSize > 0) {
        bytes = QByteArray(reinterpret_cast<const char*>(job.output), qsizetype(job.outputSize));
    }
    // jpeg_mem_dest allocates its buffer with malloc, and free of a null pointer does nothing.
    std::free(job.output);
    if (bytes.isEmpty()) {
        return ImageExportError::encodingFailed;
    }
    return bytes;
}

} // namespace vimble
