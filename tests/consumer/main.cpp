// A host project built against the installed kit: it only has to compile, link and run.
#include <iostream>

#include "ui/core/View.h"

int main() {
  auto view = ui::View::create();
  view->setFrame({0, 0, 390, 844});
  std::cout << "consumer: linked the kit, view " << view->frame() << "\n";
  return 0;
}
