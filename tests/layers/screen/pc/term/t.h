// A header of the terminal back end.
#pragma once
