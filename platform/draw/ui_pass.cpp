/*
 * Turns the active canvases into batched GL triangles. Draw sorts the canvases and sets the GL
 * state, then DrawCanvas picks the matrix for each one, walks its hierarchy and flushes. During
 * the walk, graphics and text append world-space vertices, indices and pieces to shared vectors; a
 * piece is opened by Use, filled, and sealed by ClosePiece, which measures its bounds on the
 * screen. Flush gives the pieces depths from those bounds, reorders the indices so that matching
 * pieces sit together, and uploads and draws. The matrix has to be set before the walk, because
 * clipping, glyph size and bounds are all computed through it.
 */
#include "platform/draw/ui_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/scene_pass.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv::draw {
namespace {

std::uint8_t UiByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Two clips that are both off are equal whatever their rectangles hold; the rectangles count only
// when both are on.
bool SameClip(bool aOn, const Rect& a, bool bOn, const Rect& b) { return aOn == bOn && (!aOn || a == b); }

// Draw order of the canvases: world and camera space first, overlay last,
// each by its sorting order; ties keep the order they were enabled in.
int Group(const Canvas& c) { return c.rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay ? 1 : 0; }

}  // namespace

// Needs a current GL context. The attribute pointers remember the buffer bound to GL_ARRAY_BUFFER
// when they are set, and the index buffer binding is stored in the vertex array itself, so both
// buffers are bound after vao_ and before the pointers.
UiPass::UiPass(Gpu& gpu, TextEngine& text) : gpu_(gpu), text_(text) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  // Normalised, so the shader reads the bytes 0 to 255 as 0.0 to 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, nx)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, tx)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u1)));
  // Unbinds the vertex array so that later index buffer binds elsewhere do not change this one.
  glBindVertexArray(0);
}

// GL deletes names in the current context, so the one this pass was built in must be current here.
UiPass::~UiPass() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
}

void UiPass::Draw(int width, int height, FrameStats& stats) {
  width_ = width;
  height_ = height;
  std::vector<Canvas*> canvases;
  // A nested canvas that does not override sorting is left out here, since the walk of its parent
  // draws it in passing.
  for (Canvas* c : Canvas::allCanvases())
    if (c->isActiveAndEnabled() && (c->isRootCanvas() || c->overrideSorting())) canvases.push_back(c);
  // The group outranks the order: an overlay canvas of order 0 still draws after a world canvas of
  // order 100.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
    if (Group(*a) != Group(*b)) return Group(*a) < Group(*b);
    return a->renderOrder() < b->renderOrder();
  });
  glViewport(0, 0, width, height);
  // Order alone decides what covers what, so depth is neither tested nor written. Culling is off
  // so that mirrored or turned elements, whose winding flips, still show.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Colour is blended as unmultiplied alpha, while the alpha channel adds up as coverage. Source
  // alpha 0.5 over an opaque target gives 0.5 + 1 * 0.5 = 1; with GL_SRC_ALPHA there too it would
  // drop to 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (Program* p : {&gpu_.uiText, &gpu_.ui}) {
    glUseProgram(p->id);
    glUniform1i(p->Uniform("uTex"), 0);
  }
  glActiveTexture(GL_TEXTURE0);
  // Stays bound for all canvases, because the index buffer bind and the draw calls in Flush act on
  // the bound vertex array.
  glBindVertexArray(vao_);
  for (Canvas* c : canvases) DrawCanvas(*c, stats);
  glBindVertexArray(0);
  // The last batch may have left the scissor on, which would also cut whatever is drawn next.
  glDisable(GL_SCISSOR_TEST);
}

// Handles one canvas from matrix to draw calls. Because it ends in a flush, pieces of different
// canvases never share a batch, and all the bounds that are compared come from one matrix.
void UiPass::DrawCanvas(Canvas& canvas, FrameStats& stats) {
  Canvas* root = canvas.rootCanvas();
  if (root->renderMode() == RenderMode::WorldSpace) {
    Camera* cam = root->worldCamera ? root->worldCamera.Get() : Camera::main();
    // A world canvas with no camera of its own and no main camera is skipped before it is counted
    // or walked.
    if (!cam) return;
    mvp_ = ViewProjection(*cam);
  } else {
    // Screen space: world x/y of the nodes are pixels from the lower left.
    mvp_ = Mat4::Ortho(0.0f, static_cast<float>(width_), 0.0f, static_cast<float>(height_), -10000.0f, 10000.0f);
  }
  glUniformMatrix4fv(gpu_.ui.Uniform("uMvp"), 1, GL_FALSE, mvp_.data());
  glUseProgram(gpu_.uiText.id);
  glUniformMatrix4fv(gpu_.uiText.Uniform("uMvp"), 1, GL_FALSE, mvp_.data());
  glUseProgram(gpu_.badge.id);
  glUniformMatrix4fv(gpu_.badge.Uniform("uMvp"), 1, GL_FALSE, mvp_.data());
  glUniform1i(gpu_.badge.Uniform("uTex"), 0);
  glUseProgram(gpu_.ui.id);
  ++stats.canvases;
  // Starts without a clip, so a nested canvas that overrides sorting is not cut by the masks above
  // it.
  Walk(*canvas.transform(), canvas, Clip{}, stats);
  Flush(stats);
}

// Draws the node first and then its children in order, so later siblings cover earlier ones. The
// clip is passed by value: a mask narrows it for its own subtree and leaves the siblings alone. An
// inactive object ends its whole branch.
void UiPass::Walk(Transform& t, Canvas& canvas, Clip clip, FrameStats& stats) {
  GameObject* go = t.gameObject();
  if (!go || !go->activeInHierarchy()) return;
  // These conditions mirror the filter in Draw, so a canvas skipped here is drawn from there and
  // not twice. The canvas being walked is exempt, or it would skip itself.
  if (auto* nested = go->GetComponent<Canvas>(); nested && nested != &canvas && nested->isActiveAndEnabled() &&
                                                 nested->overrideSorting())
    return;  // drawn in its own place in the sort order
  auto* mask = go->GetComponent<Mask>();
  const bool masks = mask && mask->isActiveAndEnabled();
  // Drawn with the clip from above, before this node's own mask applies. A mask that hides its
  // graphic still clips its children.
  if (auto* g = go->GetComponent<Graphic>(); g && g->isActiveAndEnabled() && !(masks && !mask->showMaskGraphic))
    DrawGraphic(*g, clip, stats);
  auto* rectMask = go->GetComponent<RectMask2D>();
  if ((masks || (rectMask && rectMask->isActiveAndEnabled())) && go->GetComponent<RectTransform>()) {
    // The clip is an upright box, so a rotated mask clips to the box around its corners and not to
    // its slanted edges.
    Rect r = PixelRect(t, go->GetComponent<RectTransform>()->rect());
    // Nested masks intersect. Spans 0 to 100 and 150 to 200 give a left edge of 150 and a right
    // edge of 100, a width of -50, which is set to 0 below and ends the branch.
    if (clip.on) {
      r = Rect::MinMaxRect(std::max(r.xMin(), clip.pixels.xMin()), std::max(r.yMin(), clip.pixels.yMin()),
                           std::min(r.xMax(), clip.pixels.xMax()), std::min(r.yMax(), clip.pixels.yMax()));
      if (r.width < 0) r.width = 0;
      if (r.height < 0) r.height = 0;
    }
    clip = {true, r};
  }
  if (clip.on && (clip.pixels.width <= 0 || clip.pixels.height <= 0)) return;  // nothing below can show
  for (int i = 0; i < t.childCount(); ++i) Walk(*t.GetChild(i), canvas, clip, stats);
}

// Returns the upright box, in pixels from the lower left, around a local rectangle seen through
// mvp_. All four corners are needed, since after a rotation any of them can be the outermost.
Rect UiPass::PixelRect(const Transform& t, const Rect& local) const {
  // Starts inside out so that the first corner replaces all four limits.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  const Vector3 corners[4] = {{local.xMin(), local.yMin(), 0}, {local.xMin(), local.yMax(), 0},
                              {local.xMax(), local.yMax(), 0}, {local.xMax(), local.yMin(), 0}};
  for (const Vector3& c : corners) {
    Vector3 ndc = mvp_.MultiplyPoint(t.TransformPoint(c));
    // Maps -1 to 1 onto the width: with 800 pixels, -0.5 becomes 0.25 * 800 = 200.
    const float px = (ndc.x * 0.5f + 0.5f) * static_cast<float>(width_);
    const float py = (ndc.y * 0.5f + 0.5f) * static_cast<float>(height_);
    x0 = std::min(x0, px);
    y0 = std::min(y0, py);
    x1 = std::max(x1, px);
    y1 = std::max(y1, py);
  }
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

// Compares just what needs a GL state change between draws. Depth and bounds are left out, as
// Flush uses them for order.
bool UiPass::Piece::SameBatch(const Piece& o) const {
  return texture == o.texture && alphaOnly == o.alphaOnly && badge == o.badge &&
         SameClip(clip.on, clip.pixels, o.clip.on, o.clip.pixels);
}

// Has to come before the caller appends indices, because a piece owns everything added from its
// firstIndex until it is closed.
void UiPass::Use(GLuint texture, bool alphaOnly, const Clip& clip, bool badge) {
  Piece next;
  next.texture = texture;
  next.alphaOnly = alphaOnly;
  next.badge = badge;
  next.clip = clip;
  if (open_ && pieces_.back().SameBatch(next)) return;
  // Closes first, so the old piece counts only its own indices and the new one starts right where
  // it ends.
  ClosePiece();
  next.firstIndex = indices_.size();
  pieces_.push_back(next);
  open_ = true;
}

// Seals the open piece and measures it; does nothing when none is open, so callers may close
// twice.
void UiPass::ClosePiece() {
  if (!open_) return;
  open_ = false;
  Piece& p = pieces_.back();
  p.indexCount = indices_.size() - p.firstIndex;
  // A piece without triangles is dropped, as its bounds would keep the inside-out start values.
  if (p.indexCount == 0) {
    pieces_.pop_back();
    return;
  }
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  // Goes through the indices, so a vertex no triangle uses does not widen the bounds.
  for (std::size_t i = p.firstIndex; i < indices_.size(); ++i) {
    const Vertex& v = vertices_[indices_[i]];
    const Vector3 ndc = mvp_.MultiplyPoint({v.x, v.y, v.z});
    x0 = std::min(x0, ndc.x);
    y0 = std::min(y0, ndc.y);
    x1 = std::max(x1, ndc.x);
    y1 = std::max(y1, ndc.y);
  }
  p.bounds = Rect::MinMaxRect((x0 * 0.5f + 0.5f) * static_cast<float>(width_), (y0 * 0.5f + 0.5f) * static_cast<float>(height_),
                              (x1 * 0.5f + 0.5f) * static_cast<float>(width_), (y1 * 0.5f + 0.5f) * static_cast<float>(height_));
  // Parts cut away by the clip cannot cover anything, so they must not count as overlap and raise
  // depths.
  if (p.clip.on)
    p.bounds = Rect::MinMaxRect(std::max(p.bounds.xMin(), p.clip.pixels.xMin()), std::max(p.bounds.yMin(), p.clip.pixels.yMin()),
                                std::min(p.bounds.xMax(), p.clip.pixels.xMax()), std::min(p.bounds.yMax(), p.clip.pixels.yMax()));
}

// Sends out everything gathered since the last flush and empties the vectors for the next canvas.
// Two separate buttons with labels, recorded as button, label, button, label, get depths 0, 1, 0,
// 1 and go out in two draw calls instead of four, if the buttons share a texture and clip.
void UiPass::Flush(FrameStats& stats) {
  ClosePiece();
  if (pieces_.empty()) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  // Depths: above everything a piece overlaps, except that it may share the
  // depth of the topmost overlapped piece it batches with.
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    int depth = 0;
    // Compares each piece with all earlier ones, so the cost grows with the square of the piece
    // count.
    for (std::size_t j = 0; j < i; ++j) {
      const Piece& q = pieces_[j];
      if (!p.bounds.Overlaps(q.bounds)) continue;
      // The maximum runs over every overlap: above a matching piece and a different one, both at
      // depth 2, the result is 3.
      depth = std::max(depth, q.SameBatch(p) ? q.depth : q.depth + 1);
    }
    p.depth = depth;
  }
  std::vector<std::size_t> order(pieces_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Within one depth, pieces that differ in style do not overlap, so they may be reordered freely
  // to bring equal ones together. Matching pieces may overlap there, and the stable sort keeps
  // them in recorded order. The key covers every field SameBatch compares.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Piece& pa = pieces_[a];
    const Piece& pb = pieces_[b];
    if (pa.depth != pb.depth) return pa.depth < pb.depth;
    if (pa.texture != pb.texture) return pa.texture < pb.texture;
    if (pa.alphaOnly != pb.alphaOnly) return pa.alphaOnly < pb.alphaOnly;
    if (pa.badge != pb.badge) return pa.badge < pb.badge;
    if (pa.clip.on != pb.clip.on) return pa.clip.on < pb.clip.on;
    if (pa.clip.pixels.x != pb.clip.pixels.x) return pa.clip.pixels.x < pb.clip.pixels.x;
    if (pa.clip.pixels.y != pb.clip.pixels.y) return pa.clip.pixels.y < pb.clip.pixels.y;
    if (pa.clip.pixels.width != pb.clip.pixels.width) return pa.clip.pixels.width < pb.clip.pixels.width;
    return pa.clip.pixels.height < pb.clip.pixels.height;
  });
  // Only the indices are rearranged. They number vertices from the start of vertices_, so the
  // vertices can stay where they are.
  std::vector<std::uint32_t> sorted;
  sorted.reserve(indices_.size());
  // One draw call: a range of the sorted indices. The style points into pieces_, which must not
  // change until the batches are drawn.
  struct Batch {
    const Piece* style;
    std::size_t first, count;
  };
  std::vector<Batch> batches;
  for (std::size_t k : order) {
    const Piece& p = pieces_[k];
    // Compares with the previous batch only, so neighbours of different depths merge too when
    // their style matches.
    if (batches.empty() || !batches.back().style->SameBatch(p)) batches.push_back({&p, sorted.size(), 0});
    sorted.insert(sorted.end(), indices_.begin() + static_cast<std::ptrdiff_t>(p.firstIndex),
                  indices_.begin() + static_cast<std::ptrdiff_t>(p.firstIndex + p.indexCount));
    batches.back().count += p.indexCount;
  }
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sorted.size() * sizeof(std::uint32_t)), sorted.data(),
               GL_STREAM_DRAW);
  for (const Batch& b : batches) {
    const Clip& clip = b.style->clip;
    // The scissor counts from the lower left, as the clip does. Edges are rounded to the nearest
    // pixel and the size is taken from the rounded edges: 10.4 to 20.6 becomes 10 to 21, a width
    // of 11. GL rejects negative sizes, hence the maximum with 0.
    if (clip.on) {
      glEnable(GL_SCISSOR_TEST);
      const int x0 = static_cast<int>(std::floor(clip.pixels.xMin() + 0.5f));
      const int y0 = static_cast<int>(std::floor(clip.pixels.yMin() + 0.5f));
      const int x1 = static_cast<int>(std::floor(clip.pixels.xMax() + 0.5f));
      const int y1 = static_cast<int>(std::floor(clip.pixels.yMax() + 0.5f));
      glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, b.style->texture);
    glUseProgram(b.style->badge ? gpu_.badge.id : b.style->alphaOnly ? gpu_.uiText.id : gpu_.ui.id);
    // The offset is in bytes: a batch that starts at index 6 begins at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(b.first * sizeof(std::uint32_t)));
    ++stats.drawCalls;
  }
  // Clearing keeps the capacity, so the next canvas can fill the vectors without growing them
  // again.
  vertices_.clear();
  indices_.clear();
  pieces_.clear();
}

// Corners run lower left, upper left, upper right, lower right, and the texture coordinates follow
// the same order. With 8 vertices present the triangles are 8, 9, 10 and 10, 11, 8. The caller
// must have opened a piece with Use.
void UiPass::Quad(const Vector3 corners[4], const Rect& uv, const Color& c) {
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  const float us[4] = {uv.xMin(), uv.xMin(), uv.xMax(), uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMax(), uv.yMax(), uv.yMin()};
  for (int i = 0; i < 4; ++i)
    vertices_.push_back({corners[i].x, corners[i].y, corners[i].z, us[i], vs[i], UiByte(c.r), UiByte(c.g), UiByte(c.b), UiByte(c.a)});
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
}

// Copies the mesh of a graphic into the shared vectors as one piece; text goes its own way through
// DrawText. Invisible graphics leave before their geometry is updated, and empty meshes before
// they are counted.
void UiPass::DrawGraphic(Graphic& g, const Clip& clip, FrameStats& stats) {
  if (auto* text = dynamic_cast<Text*>(&g)) {
    DrawText(*text, clip, stats);
    return;
  }
  const float groupAlpha = CanvasGroup::EffectiveAlpha(g.gameObject());
  if (g.EffectiveAlpha() <= 0.0f) return;
  const VertexHelper& mesh = g.UpdateGeometry();
  if (mesh.indices().empty()) return;
  ++stats.graphics;
  // A badge's vertex colour carries its layers, not a tint.
  const bool badge = g.material() && g.material()->shaderName() == "UI/Badge";
  Use(gpu_.TextureFor(g.mainTexture()), false, clip, badge);
  const Transform& t = *g.transform();
  // Mesh indices count from 0 within the mesh, so they are shifted by the vertices already
  // present: with base 8, index 2 becomes 10.
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  for (const UIVertex& v : mesh.vertices()) {
    // Positions are stored in world space, which lets graphics with different transforms share one
    // draw call.
    const Vector3 p = t.TransformPoint(v.position);
    const Color c = badge ? Color(v.color) : Color(v.color) * g.tintColor;
    Vertex out{p.x, p.y, p.z, v.uv0.x, v.uv0.y, UiByte(c.r), UiByte(c.g), UiByte(c.b),
               UiByte(badge ? c.a : c.a * groupAlpha)};
    // Normal and tangent are passed on as they are, without the transform the position gets.
    if (badge) {
      out.nx = v.normal.x;
      out.ny = v.normal.y;
      out.nz = v.normal.z;
      out.tx = v.tangent.x;
      out.ty = v.tangent.y;
      out.tz = v.tangent.z;
      out.tw = v.tangent.w;
      out.u1 = v.uv1.x;
      out.v1 = v.uv1.y;
    }
    vertices_.push_back(out);
  }
  for (int i : mesh.indices()) indices_.push_back(base + static_cast<std::uint32_t>(i));
  // Closing after each graphic keeps its bounds tight. A run over two distant graphics would claim
  // the space between them and push up the depths of pieces there.
  ClosePiece();
  if (panels_ && !badge && g.EffectiveAlpha() * groupAlpha >= 0.9f)
    if (auto* rt = g.rectTransform()) {
      // Records the layout rectangle, not the mesh, cut to the visible part. DrawText counts with
      // the same recorded_, so panels and labels share one numbering in walk order.
      Rect r = PixelRect(t, rt->rect());
      if (clip.on)
        r = Rect::MinMaxRect(std::max(r.xMin(), clip.pixels.xMin()), std::max(r.yMin(), clip.pixels.yMin()),
                             std::min(r.xMax(), clip.pixels.xMax()), std::min(r.yMax(), clip.pixels.yMax()));
      if (r.width > 0 && r.height > 0) panels_->push_back({r, recorded_++});
    }
}

// Lays out the label, records it if asked, then emits a quad per glyph or inline icon.
void UiPass::DrawText(Text& label, const Clip& clip, FrameStats& stats) {
  const float groupAlpha = CanvasGroup::EffectiveAlpha(label.gameObject());
  if (groupAlpha <= 0.0f || label.color().a * label.tintColor.a <= 0.0f) return;
  auto* rt = label.rectTransform();
  if (!rt) return;
  const Transform& t = *label.transform();
  // Glyphs are rasterised at the size they cover on the screen.
  const Rect unitRect = PixelRect(t, Rect(0, 0, 1, 1));
  // Takes the larger side, so a label scaled 2 by 1 is rasterised at 2 pixels per unit. The floor
  // keeps a label scaled to nothing from asking for size 0.
  const float pixelsPerUnit = std::max(0.01f, std::max(unitRect.width, unitRect.height));
  bool fits = true;
  const auto quads = text_.Layout(label, rt->rect(), pixelsPerUnit, labels_ ? &fits : nullptr);
  // Comes before the check for empty quads, so a label with text but nothing laid out is recorded
  // too, with no ink. Its ink holds only the parts left after clipping.
  if (labels_ && !label.text().empty()) {
    DrawnLabel drawn{&label, PixelRect(t, rt->rect()), {}, fits, recorded_++};
    for (const TextQuad& q : quads) {
      Rect r = PixelRect(t, q.position);
      if (clip.on)
        r = Rect::MinMaxRect(std::max(r.xMin(), clip.pixels.xMin()), std::max(r.yMin(), clip.pixels.yMin()),
                             std::min(r.xMax(), clip.pixels.xMax()), std::min(r.yMax(), clip.pixels.yMax()));
      if (r.width > 0 && r.height > 0) drawn.ink.push_back(r);
    }
    labels_->push_back(std::move(drawn));
  }
  if (quads.empty()) return;
  ++stats.graphics;
  for (const TextQuad& q : quads) {
    const Vector3 corners[4] = {t.TransformPoint({q.position.xMin(), q.position.yMin(), 0}),
                                t.TransformPoint({q.position.xMin(), q.position.yMax(), 0}),
                                t.TransformPoint({q.position.xMax(), q.position.yMax(), 0}),
                                t.TransformPoint({q.position.xMax(), q.position.yMin(), 0})};
    Color c = q.color;
    c.a *= groupAlpha;
    // Quads without a sprite name are glyphs and sample the atlas as alpha only. Use is called for
    // each quad, but a new piece starts only on a change: glyphs, an icon and more glyphs make
    // three pieces.
    if (q.sprite.empty()) {
      Use(text_.atlas(), true, clip);
      Quad(corners, q.uv, c);
      continue;
    }
    SpritePtr sprite = SpriteRegistry::Find(q.sprite);
    Rect uv = q.uv;
    // Sprite rectangles are in texels: x 64 and width 32 in a texture 256 wide become 0.25 and
    // 0.125. Without a sized texture there is nothing to divide by, and the quad keeps its own
    // coordinates.
    if (sprite && sprite->texture() && sprite->texture()->width() > 0 && sprite->texture()->height() > 0) {
      const float tw = static_cast<float>(sprite->texture()->width()), th = static_cast<float>(sprite->texture()->height());
      uv = Rect(sprite->rect().x / tw, sprite->rect().y / th, sprite->rect().width / tw, sprite->rect().height / th);
    }
    // An inline icon no sprite is registered for is drawn from the art of its name.
    Use(sprite ? gpu_.TextureFor(sprite->texture()) : gpu_.NamedArt(q.sprite), false, clip);
    Quad(corners, uv, c);
  }
  ClosePiece();
}

}  // namespace cv::draw
