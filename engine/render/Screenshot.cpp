/*
 * Takes a single timed picture and writes it as a PNG. OnRender waits for the requested moment and
 * calls Save, which checks the target, has Renderer2D draw offscreen, encodes into a MemorySink
 * through SDL's stream callbacks and writes the bytes out. Each step reports failure as a message
 * and an empty string means success; OnRender keeps that message for Error.
 */
#include "engine/render/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/render/Renderer2D.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string CannotSave(const fs::path& file, const std::string& why) {
  return Format("cannot save the screenshot {}: {}", Quoted(file), why);
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// The PNG is made in memory first, so that writing it is one plain file write whose every
// failure (a full disk shows only when the file is closed) can be seen.
struct MemorySink {
  std::vector<unsigned char> bytes;
  std::size_t at = 0;
};

// Relies on EncodePng having stored the sink's address in data1.
MemorySink& SinkOf(SDL_RWops* rw) { return *static_cast<MemorySink*>(rw->hidden.unknown.data1); }

Sint64 SDLCALL SinkSize(SDL_RWops* rw) { return static_cast<Sint64>(SinkOf(rw).bytes.size()); }

// Seeking past the end is allowed; the next write fills the gap with zeros. A position before the
// start is refused and leaves the current one unchanged.
Sint64 SDLCALL SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  MemorySink& sink = SinkOf(rw);
  Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? static_cast<Sint64>(sink.at)
                                                                   : static_cast<Sint64>(sink.bytes.size());
  if (base + offset < 0) return SDL_SetError("seek before the start of the picture");
  sink.at = static_cast<std::size_t>(base + offset);
  return static_cast<Sint64>(sink.at);
}

// The stream is only written to, so reads report nothing read.
size_t SDLCALL SinkRead(SDL_RWops* /*rw*/, void* /*out*/, size_t /*size*/, size_t /*count*/) { return 0; }

size_t SDLCALL SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  MemorySink& sink = SinkOf(rw);
  const std::size_t length = size * count;
  // Grows only when the write passes the end, so writing after a seek back overwrites in place.
  // With 10 bytes held, 4 bytes written at 8 grow it to 12.
  if (sink.bytes.size() < sink.at + length) sink.bytes.resize(sink.at + length);
  if (length > 0) std::memcpy(sink.bytes.data() + sink.at, data, length);
  sink.at += length;
  // SDL expects the number of items written, not bytes.
  return count;
}

// Frees only the stream object; the sink and its bytes belong to the caller.
int SDLCALL SinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

bool EncodePng(SDL_Surface* surface, MemorySink& sink) {
  SDL_RWops* rw = SDL_AllocRW();
  if (rw == nullptr) return false;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &sink;
  rw->size = SinkSize;
  rw->seek = SinkSeek;
  rw->read = SinkRead;
  rw->write = SinkWrite;
  rw->close = SinkClose;
  // The final 1 hands rw over to SDL_image, which closes it through SinkClose, so it must not be
  // used or freed afterwards. The sink has to outlive this call.
  return IMG_SavePNG_RW(surface, rw, 1) == 0 && !sink.bytes.empty();
}

std::FILE* OpenForWriting(const fs::path& file) {
#ifdef _WIN32
  // Paths are wide strings on Windows, so the wide call keeps names outside the current code page
  // intact.
  return _wfopen(file.c_str(), L"wb");
#else
  return std::fopen(file.c_str(), "wb");
#endif
}

// Writes the bytes and closes the file, checking both; the reason of a failure, or empty.
std::string WriteAll(const fs::path& file, const std::vector<unsigned char>& bytes) {
  std::FILE* out = OpenForWriting(file);
  if (out == nullptr) return ErrnoText(errno);
  std::string why;
  // Flushing brings out errors of data still buffered by the C library, while errno still tells
  // the reason.
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) why = ErrnoText(errno);
  // The file is closed even after a failed write, and the first reason found is the one kept.
  if (std::fclose(out) != 0 && why.empty()) why = ErrnoText(errno);
  if (!why.empty()) {
    // No half picture left under the name; a device (say /dev/full) is not ours to remove.
    std::error_code ignored;
    if (fs::is_regular_file(file, ignored)) fs::remove(file, ignored);
  }
  return why;
}

}  // namespace

// Only inspects the file system and creates nothing, so it can run both before the run and again
// in Save. The error-code overloads keep a failed lookup from throwing.
std::string Screenshot::CheckTarget(const fs::path& file) {
  if (file.empty() || !file.has_filename()) return CannotSave(file, "that is not a file name");
  // A bare name such as shot.png has no parent path and means the current folder.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code error;
  const fs::file_status where = fs::status(folder, error);
  if (!fs::exists(where)) return CannotSave(file, Format("the folder {} does not exist", Quoted(folder)));
  if (!fs::is_directory(where)) return CannotSave(file, Format("{} is not a folder", Quoted(folder)));
  const fs::file_status target = fs::status(file, error);
  if (fs::is_directory(target)) return CannotSave(file, "it is a folder");
#ifndef _WIN32
  // An existing file needs write permission itself; a new one needs write and search permission on
  // its folder. On Windows this is not tested here, so a refusal shows only when the file is
  // opened.
  if (fs::exists(target)) {
    if (::access(file.c_str(), W_OK) != 0) return CannotSave(file, ErrnoText(errno));
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return CannotSave(file, Format("the folder {} cannot be written ({})", Quoted(folder), ErrnoText(errno)));
  }
#endif
  return {};
}

void Screenshot::OnRender(Application& app) {
  // The small slack absorbs rounding in the clock: a request for 2 s is met at 1.9999999995 s, not
  // a frame later.
  if (taken_ || app.time().unscaledTime + 1e-9 < request_.atSeconds) return;
  // Set before saving, so a failed attempt is not repeated on the next frame.
  taken_ = true;
  error_ = Save(app);
  succeeded_ = error_.empty();
  if (succeeded_) {
    Log::Info("Screenshot of {}x{} at {} s saved to {}", request_.width, request_.height, app.time().unscaledTime,
              request_.file.string());
  } else {
    Log::Error("{}", error_);
  }
  // Quits after a failure too, so a run made for its picture still ends; the outcome is read from
  // Succeeded and Error.
  if (request_.quitAfter) app.Quit();
}

std::string Screenshot::Save(Application& app) const {
  // Checked again: the folder may have gone since the run began.
  if (std::string problem = CheckTarget(request_.file); !problem.empty()) return problem;
  SDL_Surface* surface = Renderer2D::Of(app).RenderToSurface(request_.width, request_.height);
  if (surface == nullptr) return CannotSave(request_.file, "the picture could not be drawn");
  MemorySink png;
  const bool encoded = EncodePng(surface, png);
  // The pixels are no longer needed once encoded, and freeing here covers both the success and the
  // failure path.
  SDL_FreeSurface(surface);
  if (!encoded) return CannotSave(request_.file, Format("the picture could not be encoded ({})", IMG_GetError()));
  if (std::string why = WriteAll(request_.file, png.bytes); !why.empty()) return CannotSave(request_.file, why);
  return {};
}

// Meant to be asked after the run: before the picture is taken it already says that the run ended
// first.
std::string Screenshot::Error() const {
  if (!taken_) return Format("the screenshot {} was not taken: the run ended first", Quoted(request_.file));
  return error_;
}

}  // namespace engine
