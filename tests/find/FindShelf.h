#pragma once

class TestPublication;

// Two main entries shown of the four laid out ("第一章" and an untitled one), two and one sub entries, two
// columns of four ("栏目 1", "注释"): GBK and UTF-8 pages, one under another password and one missing. The pages
// behind the hidden entries and columns hold "隐藏", which no search may list.
void writeShelf(TestPublication& publication);
