#include "CaptureInfrastructure/JpegIntegrity.h"

#include "CaptureInfrastructure/JpegLibrary.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>

namespace vimble {
namespace {

struct CheckErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool corrupt = false;
};

[[noreturn]] void onCheckError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<CheckErrors*>(info->err)->jump, 1);
}

// Level -1 is a warning; only those that say data is missing or wrong count.
void onCheckMessage(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    auto* errors = reinterpret_cast<CheckErrors*>(info->err);
    switch (info->err->msg_code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        errors->corrupt = true;
        break;
    default:
        break;
    }
}

// Kept apart from C++ objects with destructors: libjpeg reports errors by longjmp.
struct CheckJob {
    jpeg_decompress_struct info;
    CheckErrors errors;
};

bool runCheck(const JpegLibrary& jpeg, CheckJob& job, const QByteArray& bytes) {
    jpeg_decompress_struct& info = job.info;
    info.err = jpeg.jpeg_std_error(&job.errors.base);
    job.errors.base.error_exit = onCheckError;
    job.errors.base.emit_message = onCheckMessage;
    if (setjmp(job.errors.jump) != 0) {
        jpeg.jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg.jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
    jpeg.jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<unsigned long>(bytes.size()));
    if (jpeg.jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg.jpeg_destroy_decompress(&info);
        return false;
    }
    // Every coefficient is still entropy-decoded at an eighth of the size, which is what finds
    // damage; the pixels themselves are not wanted.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg.jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height && !job.errors.corrupt) {
        jpeg.jpeg_read_scanlines(&info, row, 1);
    }
    if (!job.errors.corrupt) {
        jpeg.jpeg_finish_decompress(&info);
    }
    jpeg.jpeg_destroy_decompress(&info);
    return !job.errors.corrupt;
}

} // namespace

bool jpegDecodesCleanly(const QByteArray& bytes) {
    // Without the library nothing can be read, so nothing reads as clean.
    const JpegLibrary* jpeg = JpegLibrary::load();
    if (jpeg == nullptr) {
        return false;
    }
    CheckJob job{};
    return runCheck(*jpeg, job, bytes);
}

} // namespace vimble
