#pragma once
// What every panel of the call view shares (participants, floor requests, menu, chat, audio
// devices): a grey backdrop at alpha 0.7 over the area the call view gives it, a tap on that
// backdrop which the panel answers, its contents built 0.1 s after set-up (by then the call view
// has sized the panel) and transparent until revealed, and taking those contents out again.
//
// The call view only moves a panel on and off screen (kit/common/KivPanelTransition.h) and says
// when its contents show (reveal); each panel builds and shows its own insides. A panel that
// closes conceals its contents; a concealed panel builds nothing any more.
//
// A new panel derives from this class, calls setUpPanel() at the end of its create(), builds
// listView (and whatever else it shows) in buildContents() and answers the backdrop tap in
// backdropTapped(). KivMenuView (kit/menu) is the smallest complete example.
#include <functional>
#include <memory>
#include <vector>

#include "ui/core/View.h"
#include "ui/table/TableView.h"

namespace ui {
class Constraint;
}

namespace kiv {

class KivPanelView : public ui::View {
 public:
  // The panel's table, made by buildContents (null before it and in a bare archived panel).
  std::shared_ptr<ui::TableView> listView;

  // Makes the contents fully opaque. Before they are built: nothing.
  void reveal();
  // Takes the contents out of the panel: at once, or after fading them out over `fade` seconds
  // on the panels' spring. `then` runs once they are out (after the fade even when nothing was
  // built). From here on the panel builds nothing; a second call only takes out what is left.
  void conceal(double fade = 0, std::function<void()> then = {});
  bool isConcealed() const { return concealed_; }
  // Whether the table is built and still inside the panel.
  bool hasListInPanel() const;

 protected:
  KivPanelView() = default;

  // Part of every create(), once the panel is owned: the backdrop, the closing tap, and the
  // contents 0.1 s later.
  void setUpPanel();
  // Builds the contents, transparent. Runs at most once, and not on a concealed panel.
  virtual void buildContents() = 0;
  // Answers a tap on the backdrop.
  virtual void backdropTapped() = 0;
  // The views reveal and conceal act on: listView, and for some panels more.
  virtual std::vector<std::shared_ptr<ui::View>> contents() const;

  // The table of a centred panel: a grouped table of `size` at the panel's origin, clipped with
  // corner radius 16, transparent, held at its size and centred in the panel by constraints, grey
  // behind its rows and without grouped gaps. Returns its height constraint, which the panel may
  // change.
  std::shared_ptr<ui::Constraint> makeCentredTable(ui::Size size);

 private:
  void buildOnce();
  bool built_ = false;
  bool concealed_ = false;
};

}  // namespace kiv
