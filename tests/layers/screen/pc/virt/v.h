// A header of the virtual PC.
#pragma once
