// An id with its name, and the list of them; the management and recording
// services declare it, the basic recording service does not.

class BIT32_ID_Name_PairItem
{
public:
    unsigned int id;
    std::string name;
};

// The entries are the objects themselves; each is written by its own writer.
struct BIT32_ID_Name_PairItemList
{
    std::vector<BIT32_ID_Name_PairItem> item;
};
