// Portable only. The roots of the component tree: objects, owned components and controls.
#pragma once

#include <functional>
#include <vector>

namespace platform {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// A component is destroyed by its owner, together with everything the owner holds.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }

 protected:
  // Destroys the owned components, newest first. A derived class whose components reach back
  // into it calls this from its own destructor, while it is still whole.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> owned_;  // in creation order, destroyed in reverse
};

struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

TRect Intersection(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty one adds nothing.
TRect Union(const TRect& a, const TRect& b);

class TForm;

// A visible thing on a form. Changing its bounds asks the form to repaint what it covered.
class TControl : public TComponent {
 public:
  explicit TControl(TForm* owner);
  ~TControl() override;

  virtual int Left() const { return left_; }
  virtual int Top() const { return top_; }
  virtual int Width() const { return width_; }
  virtual int Height() const { return height_; }
  virtual void SetLeft(int value);
  virtual void SetTop(int value);
  virtual void SetWidth(int value);
  virtual void SetHeight(int value);
  TRect BoundsRect() const { return {Left(), Top(), Width(), Height()}; }
  // Settles a size the control works out for itself, before it is painted; most have none.
  virtual void AdjustBounds() {}

  TForm* Form() const { return form_; }

 protected:
  void SetBounds(int left, int top, int width, int height);
  void Invalidate(const TRect& area) const;

 private:
  TForm* form_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace platform
