#pragma once
// A small sequence of PNG files written for a test, each frame one colour of its own.
#include <string>
#include <vector>

// prefix0001.png ... in `folder` (made if missing): `count` frames of one colour each, a
// different one per frame; their paths.
std::vector<std::string> writeSolidSequence(const std::string& folder, const std::string& prefix,
                                            int count, int width = 320, int height = 200);
