#pragma once
// Draws the canvases: each root canvas (and each nested one that overrides
// sorting) in its sort order, screen-space overlay last; inside a canvas the
// hierarchy depth first, so children cover their parents. Batching, as the
// engine does it: each piece gets a depth one above the pieces it overlaps
// (the same depth when the top one shares its texture and clip), and pieces
// of one depth and one texture go out in one draw call. RectMask2D and
// Mask clip to their rectangle; canvas groups fade through the graphics'
// effective alpha. Internal to platform/draw.
#include <vector>

#include <epoxy/gl.h>

#include "platform/draw/draw_stats.h"
#include "platform/draw/drawn_label.h"
#include "platform/draw/gpu.h"
#include "platform/draw/matrix.h"
#include "platform/draw/text_engine.h"
#include "platform/math/rect.h"

namespace cv {
class Canvas;
class Transform;
class Graphic;
class Text;
}  // namespace cv

namespace cv::draw {

class UiPass {
 public:
  UiPass(Gpu& gpu, TextEngine& text);
  ~UiPass();
  void Draw(int width, int height, FrameStats& stats);
  // Each label drawn goes into `labels`, each opaque picture into `panels`
  // (none while null).
  void RecordLabels(std::vector<DrawnLabel>* labels, std::vector<DrawnPanel>* panels) {
    labels_ = labels;
    panels_ = panels;
    recorded_ = 0;
  }

 private:
  struct Vertex {
    float x, y, z, u, v;
    std::uint8_t r, g, b, a;
    // Read only by the badge program.
    float nx = 0, ny = 0, nz = 0;
    float tx = 0, ty = 0, tz = 0, tw = 0;
    float u1 = 0, v1 = 0;
  };
  struct Clip {
    bool on = false;
    Rect pixels;
  };
  // A run of one graphic's triangles with one texture and clip.
  struct Piece {
    GLuint texture = 0;
    bool alphaOnly = false;
    bool badge = false;
    Clip clip;
    std::size_t firstIndex = 0, indexCount = 0;
    Rect bounds;  // pixels
    int depth = 0;
    bool SameBatch(const Piece& o) const;
  };
  void DrawCanvas(Canvas& canvas, FrameStats& stats);
  void Walk(Transform& t, Canvas& canvas, Clip clip, FrameStats& stats);
  void DrawGraphic(Graphic& g, const Clip& clip, FrameStats& stats);
  void DrawText(Text& t, const Clip& clip, FrameStats& stats);
  void Quad(const Vector3 corners[4], const Rect& uv, const Color& c);
  // Starts a piece unless the open one has the same texture and clip.
  void Use(GLuint texture, bool alphaOnly, const Clip& clip, bool badge = false);
  void ClosePiece();
  void Flush(FrameStats& stats);
  Rect PixelRect(const Transform& t, const Rect& local) const;

  Gpu& gpu_;
  TextEngine& text_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<Piece> pieces_;
  bool open_ = false;
  Mat4 mvp_;
  int width_ = 0, height_ = 0;
  std::vector<DrawnLabel>* labels_ = nullptr;
  std::vector<DrawnPanel>* panels_ = nullptr;
  int recorded_ = 0;
};

}  // namespace cv::draw
