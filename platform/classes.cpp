// Portable only. Ownership of components and the bounds of controls.
#include "platform/classes.h"

#include <algorithm>

#include "platform/form.h"

namespace platform {

// Returns the overlap, or an empty default rectangle when the two only touch or do not meet;
// {0,0,10,10} and {5,5,10,10} give {5,5,5,5}.
TRect Intersection(const TRect& a, const TRect& b) {
  const int left = std::max(a.Left, b.Left), top = std::max(a.Top, b.Top);
  const int right = std::min(a.Left + a.Width, b.Left + b.Width);
  const int bottom = std::min(a.Top + a.Height, b.Top + b.Height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

TRect Union(const TRect& a, const TRect& b) {
  // Empty rectangles add nothing, so two empty ones give {0,0,0,0} rather than either position.
  if (a.Empty()) return b.Empty() ? TRect{} : b;
  if (b.Empty()) return a;
  const int left = std::min(a.Left, b.Left), top = std::min(a.Top, b.Top);
  const int right = std::max(a.Left + a.Width, b.Left + b.Width);
  const int bottom = std::max(a.Top + a.Height, b.Top + b.Height);
  return {left, top, right - left, bottom - top};
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  // Registering here is what lets the owner's destructor delete this component.
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  // Children go first, while this object is still whole; the owner's list entry is then removed so
  // its DestroyComponents loop moves on.
  DestroyComponents();
  if (owner_) {
    auto& siblings = owner_->owned_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  // Each child unregisters itself from owned_ as it goes.
  while (!owned_.empty()) delete owned_.back();
}

TControl::TControl(TForm* owner) : TComponent(owner), form_(owner) {
  if (form_) form_->AddControl(this);
}

TControl::~TControl() {
  if (form_) form_->RemoveControl(this);
}

void TControl::SetLeft(int value) { SetBounds(value, top_, width_, height_); }
void TControl::SetTop(int value) { SetBounds(left_, value, width_, height_); }
void TControl::SetWidth(int value) { SetBounds(left_, top_, value, height_); }
void TControl::SetHeight(int value) { SetBounds(left_, top_, width_, value); }

void TControl::SetBounds(int left, int top, int width, int height) {
  // Unchanged bounds cause no repaint.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // The stored bounds, not the virtual getters: a label settles its size through here.
  const TRect before{left_, top_, width_, height_};
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // The old area is repainted too, so a move from {0,0,10,10} to {20,0,10,10} clears where it was
  // and paints where it is.
  Invalidate(before);
  Invalidate({left_, top_, width_, height_});
}

void TControl::Invalidate(const TRect& area) const {
  // A control without a form repaints nothing.
  if (form_) form_->InvalidateControls(area);
}

}  // namespace platform
