/*
 * treeview_order.cc --
 *
 *	The position index of each item's children: a treap over the sibling
 *	list, ordered by position and counting its subtrees, so that finding
 *	the child at an index, the index of a child and the number of
 *	children cost the logarithm of the number of siblings. The sibling
 *	list stays the order every walk uses; the index follows its changes.
 */

#include "treeview.h"

#include <cstdint>

namespace {

Tcl_Size SizeOf(const TreeviewItem *n)
{
    return n ? n->orderSize : 0;
}

void Resize(TreeviewItem *n)
{
    n->orderSize = 1 + SizeOf(n->orderLeft) + SizeOf(n->orderRight);
}

/* The heap priority of an item: its address, mixed, so the shape is balanced as if random. */
uint64_t Priority(const TreeviewItem *n)
{
    uint64_t z = reinterpret_cast<uintptr_t>(n) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

/* Points whatever held old (its index parent, or the owner's root) at n. */
void Replace(TreeviewItem *owner, TreeviewItem *up, TreeviewItem *old, TreeviewItem *n)
{
    if (up == nullptr) {
	owner->orderRoot = n;
    } else if (up->orderLeft == old) {
	up->orderLeft = n;
    } else {
	up->orderRight = n;
    }
}

/* Rotates x above its index parent, keeping the order and the counts. */
void RotateUp(TreeviewItem *owner, TreeviewItem *x)
{
    TreeviewItem *p = x->orderUp;
    TreeviewItem *moved;
    if (p->orderLeft == x) {
	moved = x->orderRight;
	p->orderLeft = moved;
	x->orderRight = p;
    } else {
	moved = x->orderLeft;
	p->orderRight = moved;
	x->orderLeft = p;
    }
    if (moved) {
	moved->orderUp = p;
    }
    Replace(owner, p->orderUp, p, x);
    x->orderUp = p->orderUp;
    p->orderUp = x;
    Resize(p);
    Resize(x);
}

TreeviewItem *Leftmost(TreeviewItem *n)
{
    while (n->orderLeft) {
	n = n->orderLeft;
    }
    return n;
}

} // namespace

void TreeviewOrderInsert(TreeviewItem *owner, TreeviewItem *prev, TreeviewItem *item)
{
    item->orderLeft = item->orderRight = item->orderUp = nullptr;
    item->orderSize = 1;
    if (owner->orderRoot == nullptr) {
	owner->orderRoot = item;
	return;
    }
    if (prev == nullptr) {
	item->orderUp = Leftmost(owner->orderRoot);
	item->orderUp->orderLeft = item;
    } else if (prev->orderRight == nullptr) {
	item->orderUp = prev;
	prev->orderRight = item;
    } else {
	item->orderUp = Leftmost(prev->orderRight);
	item->orderUp->orderLeft = item;
    }
    for (TreeviewItem *a = item->orderUp; a; a = a->orderUp) {
	a->orderSize++;
    }
    while (item->orderUp && Priority(item) > Priority(item->orderUp)) {
	RotateUp(owner, item);
    }
}

void TreeviewOrderRemove(TreeviewItem *owner, TreeviewItem *item)
{
    while (item->orderLeft || item->orderRight) {
	TreeviewItem *l = item->orderLeft, *r = item->orderRight;
	RotateUp(owner, !l ? r : !r		    ? l
			: Priority(l) > Priority(r) ? l
						    : r);
    }
    Replace(owner, item->orderUp, item, nullptr);
    for (TreeviewItem *a = item->orderUp; a; a = a->orderUp) {
	a->orderSize--;
    }
    item->orderUp = nullptr;
    item->orderSize = 1;
}

TreeviewItem *TreeviewOrderAt(TreeviewItem *owner, Tcl_WideInt position)
{
    TreeviewItem *n = owner->orderRoot;
    while (n) {
	Tcl_Size left = SizeOf(n->orderLeft);
	if (position < left) {
	    n = n->orderLeft;
	} else if (position == left) {
	    return n;
	} else {
	    position -= left + 1;
	    n = n->orderRight;
	}
    }
    return nullptr;
}

Tcl_WideInt TreeviewOrderCount(const TreeviewItem *owner)
{
    return SizeOf(owner->orderRoot);
}

Tcl_WideInt TreeviewOrderRank(const TreeviewItem *item)
{
    Tcl_WideInt rank = SizeOf(item->orderLeft);
    for (const TreeviewItem *n = item; n->orderUp; n = n->orderUp) {
	if (n->orderUp->orderRight == n) {
	    rank += SizeOf(n->orderUp->orderLeft) + 1;
	}
    }
    return rank;
}

void TreeviewOrderRebuild(TreeviewItem *owner)
{
    owner->orderRoot = nullptr;
    for (TreeviewItem *child = owner->children; child; child = child->next) {
	TreeviewOrderInsert(owner, child->prev, child);
    }
}
