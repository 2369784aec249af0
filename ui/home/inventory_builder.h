#pragma once

#include "ui/frame/repo_builder.h"
#include "ui/home/inventory_page.h"

// What the inventory pages hand their builder, shared by the year list
// and the year page.
namespace ui::inventory_page {

// The builder's source for `source`: a backend request or the store.
RepoBuilder::Source sourceOf(const InventorySource &source);

} // namespace ui::inventory_page
