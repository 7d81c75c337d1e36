# The development sets the benchmark scripts run on: file under data/, SMILES
# column, target column (the rest of the line).
columns() {
  case $1 in
    esol) echo "esol.csv smiles measured log solubility in mols per litre" ;;
    aqsoldb) echo "aqsoldb.csv SMILES Solubility" ;;
    caco2) echo "caco2_train.csv Drug Y" ;;
    ld50) echo "ld50_train.csv Drug Y" ;;
  esac
}
